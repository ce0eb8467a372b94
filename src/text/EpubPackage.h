#pragma once
// An EPUB's container and package document: the zip's META-INF/container.xml names the
// package document (OPF), whose manifest lists the book's files and whose spine lists the
// content documents (XHTML) in reading order. The book's text is read in EpubReader.cpp.
#include "Error.h"
#include "ZipArchive.h"

#include <QHash>
#include <QString>
#include <QStringList>

namespace zv::epub {

// The error of a damaged book, with the reason.
Error damaged(const ZipArchive& zip, const QString& reason);
// A member of the archive; the book is damaged without it (role: what named it).
QByteArray readMember(ZipArchive& zip, const QString& name, const QString& role);

// Adobe's rights.xml, Readium LCP's licence, Apple's sinf.xml, or content encrypted
// with anything but font obfuscation.
bool isProtected(ZipArchive& zip);
// The package document's member name, from the container.
QString packagePath(ZipArchive& zip);

struct ManifestItem {
    QString href, mediaType, properties;
};

// The package document: the manifest, the spine's content documents in reading order
// (member names), and what the book says of itself.
struct Package {
    QString base;  // the package's folder inside the archive, "" or ending in "/"
    QHash<QString, ManifestItem> manifest;
    QStringList documents;
    QString tocId;    // the spine's NCX
    QString coverId;  // EPUB 2: <meta name="cover" content="id">
    QString title, date;
    QStringList creators;
};

// The member an href names, from the folder base ("" or ending in "/"), without its fragment.
QString memberOf(const QString& base, const QString& href);
// A member's folder: "" or ending in "/".
QString folderOf(const QString& member);

// Items marked linear="no" (notes, pop-ups) lie outside the reading order and are left
// out, as are spine items that are pictures rather than text.
Package readPackage(ZipArchive& zip, const QString& opf);

}  // namespace zv::epub
