#pragma once
// Tags and measurements of M4B files, apart from the other formats' tags.
#include "AudioTags.h"

#include <QString>
#include <utility>
#include <vector>

namespace zv {

// iTunes-style items: ©nam, ©alb, ©ART, aART, ©wrt (the narrator), ©day, ©gen, trkn, covr,
// and the audiobook media type (stik 2). Throws zv::Error naming `shown`.
void writeMp4Tags(const QString& path, const AudioTags& tags, const QString& shown);
// The text items among them, key and value (an empty value: no item).
std::vector<std::pair<const char*, QString>> mp4TextItems(const AudioTags& tags);
// The tags as writeMp4Tags wrote them (chapters aside); false when the file is no MP4.
bool readMp4Tags(const QString& path, AudioTags& tags);

// The playing time of an MP4 file as players see it (its edit list applied); negative when
// it cannot be read.
double mp4Seconds(const QString& path);
// The chapters of an MP4 file, in seconds, in order.
std::vector<ChapterMark> mp4Chapters(const QString& path);

}  // namespace zv
