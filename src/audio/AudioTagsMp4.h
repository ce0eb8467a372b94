#pragma once
// Tags and measurements of M4B files, apart from the other formats' tags.
#include "AudioTags.h"

#include <QString>
#include <vector>

namespace zv {

// iTunes-style items: ©nam, ©alb, ©ART, aART, ©wrt (the narrator), ©day, ©gen, trkn, covr,
// and the audiobook media type (stik 2). Throws zv::Error naming `shown`.
void writeMp4Tags(const QString& path, const AudioTags& tags, const QString& shown);
// The tags as writeMp4Tags wrote them (chapters aside); false when the file is no MP4.
bool readMp4Tags(const QString& path, AudioTags& tags);

// The playing time of an MP4 file as players see it (its edit list applied); negative when
// it cannot be read.
double mp4Seconds(const QString& path);
// The chapters of an MP4 file, in seconds, in order.
std::vector<ChapterMark> mp4Chapters(const QString& path);

}  // namespace zv
