#include "platform/qt/opening_frame.h"

#include <algorithm>
#include <array>

namespace platform::qt {
namespace {

enum class Side { Right, Left, Below, Above };
// Right and left first: the screens are wider than high, and a window beside
// another leaves both their title bars in view.
constexpr std::array<Side, 4> kSides = {Side::Right, Side::Left, Side::Below, Side::Above};

// A rectangle from its edges, empty (never negative) where they cross.
QRect Span(int left, int top, int right, int bottom) {
  return QRect(left, top, std::max(0, right - left), std::max(0, bottom - top));
}

int End(int start, int length) { return start + length; }

// The part of the area on one side of `r`, across the whole area.
QRect StripBeside(const QRect& area, const QRect& r, Side side) {
  int areaRight = End(area.x(), area.width()), areaBottom = End(area.y(), area.height());
  switch (side) {
    case Side::Right:
      return Span(std::max(area.x(), End(r.x(), r.width())), area.y(), areaRight, areaBottom);
    case Side::Left:
      return Span(area.x(), area.y(), std::min(areaRight, r.x()), areaBottom);
    case Side::Below:
      return Span(area.x(), std::max(area.y(), End(r.y(), r.height())), areaRight, areaBottom);
    case Side::Above:
      return Span(area.x(), area.y(), areaRight, std::min(areaBottom, r.y()));
  }
  return {};
}

long long Area(QSize s) { return static_cast<long long>(s.width()) * s.height(); }

long long Covered(const QRect& a, const QRect& b) { return Area((a & b).size()); }

// Where along one axis a window of `length` may stand, from `lo` to `hi`,
// to cover the least of what runs from `start` for `cover`: the part covered
// rises and falls once as the window slides past, so the least lies at an
// end or where the window just clears it; and `preferred`.
std::array<int, 5> Stops(int lo, int hi, int preferred, int length, int start, int cover) {
  std::array<int, 5> stops = {lo, hi, preferred, End(start, cover), start - length};
  for (int& at : stops) at = std::clamp(at, lo, hi);
  return stops;
}

// A frame of `size` in the strip on one side of `r`, which it holds: where
// it covers the least of the main window, and of such places the nearest to
// the one against `r`, level with its top (beside it) or its left edge
// (above or below it).
QRect InStrip(const QRect& strip, const QRect& r, Side side, QSize size, const QRect& main) {
  QPoint preferred = r.topLeft();
  switch (side) {
    case Side::Right:
      preferred.setX(strip.x());
      break;
    case Side::Left:
      preferred.setX(End(strip.x(), strip.width() - size.width()));
      break;
    case Side::Below:
      preferred.setY(strip.y());
      break;
    case Side::Above:
      preferred.setY(End(strip.y(), strip.height() - size.height()));
      break;
  }
  QRect best;
  long long bestCovered = 0;
  int bestDistance = 0;
  for (int x : Stops(strip.x(), End(strip.x(), strip.width() - size.width()), preferred.x(),
                     size.width(), main.x(), main.width())) {
    for (int y : Stops(strip.y(), End(strip.y(), strip.height() - size.height()), preferred.y(),
                       size.height(), main.y(), main.height())) {
      QRect frame(QPoint(x, y), size);
      long long covered = Covered(frame, main);
      int distance = (frame.topLeft() - preferred).manhattanLength();
      if (best.isNull() || covered < bestCovered ||
          (covered == bestCovered && distance < bestDistance)) {
        best = frame;
        bestCovered = covered;
        bestDistance = distance;
      }
    }
  }
  return best;
}

}  // namespace

QRect OpeningFrame(const QRect& area, const QRect& main, const QRect& keep, QSize wanted) {
  const QSize size = wanted.expandedTo({1, 1}).boundedTo(area.size());

  if (!main.isEmpty()) {
    for (Side side : kSides) {
      QRect strip = StripBeside(area, main, side);
      if (strip.width() >= size.width() && strip.height() >= size.height()) {
        return InStrip(strip, main, side, size, main);
      }
    }
  }

  if (!keep.isEmpty()) {
    // A window shrunk below half its width or height is more nuisance than
    // help: then it had better keep its size and cover a little.
    QRect best;
    for (Side side : kSides) {
      QRect strip = StripBeside(area, keep, side);
      QSize fitted = size.boundedTo(strip.size());
      if (fitted.width() * 2 < size.width() || fitted.height() * 2 < size.height()) continue;
      QRect frame = InStrip(strip, keep, side, fitted, main);
      if (best.isEmpty() || Area(fitted) > Area(best.size()) ||
          (Area(fitted) == Area(best.size()) && Covered(frame, main) < Covered(best, main))) {
        best = frame;
      }
    }
    if (!best.isEmpty()) return best;
  }

  const QRect spare = keep.isEmpty() ? main : keep;
  QRect frame(area.topLeft(), size);
  if (spare.isEmpty()) {
    frame.moveCenter(area.center());
    return frame;
  }
  auto corner = [&](bool right, bool bottom) {
    return frame.translated(right ? area.width() - size.width() : 0,
                            bottom ? area.height() - size.height() : 0);
  };
  // The lower corners first, which leave the main window's title and the
  // controls along its top in view.
  const std::array<QRect, 4> corners = {corner(true, true), corner(false, true),
                                        corner(true, false), corner(false, false)};
  return *std::min_element(corners.begin(), corners.end(), [&](const QRect& a, const QRect& b) {
    return Covered(a, spare) < Covered(b, spare);
  });
}

}  // namespace platform::qt
