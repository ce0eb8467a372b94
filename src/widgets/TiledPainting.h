#pragma once
// Long scroll bars painted in tiles. Qt's raster painter splits any fill of more than 95
// lines over the application's global thread pool and waits for the pieces. While a
// recording keeps every processor busy, the pool's threads wait to be scheduled, and the
// window's thread waits with them, several milliseconds of a frame. A tile smaller than
// that is filled on the window's own thread at once, and costs no more to paint.
class QScrollBar;

namespace zv {

inline constexpr int kPaintTileSize = 64;

// Makes the scroll bar paint itself in tiles of kPaintTileSize, in the application's style.
void paintInTiles(QScrollBar* bar);

}  // namespace zv
