// Reading the fitted screen back from a screenshot of the page: in whole-zoom mode every
// pixel of the handheld must be a uniform block of the display's pixels; in the sharp fill
// every pixel must be its handheld pixel's colour or a blend of it and the next one over, and
// no two pixels side by side may blend the same two ("at most one blended pixel between
// blocks": a blurry scale blends over two or more).
import * as B from './board.mjs';

const rgbAt = (shot, x, y) => {
  const i = (y * shot.width + x) * 4;
  return (shot.rgba[i] << 16) | (shot.rgba[i + 1] << 8) | shot.rgba[i + 2];
};
const hex = (v) => '#' + v.toString(16).padStart(6, '0');
const channels = (v) => [v >> 16, (v >> 8) & 0xff, v & 0xff];

// A shot's part from (left, top), width x height device pixels, as the screen: null when it
// holds the screen's pixels as uniform zoom x zoom blocks, else where it does not.
export function blockMismatch(shot, screen, left, top, zoom) {
  for (let y = 0; y < B.HEIGHT; ++y) {
    for (let x = 0; x < B.WIDTH; ++x) {
      const want = screen.at(x, y);
      for (let dy = 0; dy < zoom; ++dy) {
        for (let dx = 0; dx < zoom; ++dx) {
          const got = rgbAt(shot, left + x * zoom + dx, top + y * zoom + dy);
          if (got !== want) return `screen pixel (${x}, ${y}) shows ${hex(got)} at (${dx}, ${dy}) of its block, not ${hex(want)}`;
        }
      }
    }
  }
  return null;
}

const TOLERANCE = 3;  // a rounding
// Whether colour c lies in the box that the colours span, channel by channel.
const within = (c, colours) => channels(c).every((v, i) => {
  const values = colours.map((x) => channels(x)[i]);
  return v >= Math.min(...values) - TOLERANCE && v <= Math.max(...values) + TOLERANCE;
});

// One line of the fill across `length` device pixels, which shows the screen's `count`
// pixels along it: colour(h) is screen pixel h of the line, beside(h) the pixel next to it
// in the line beside, whose trace a line between two of the screen's may carry. Null when
// the line is sharp, else what is wrong.
function lineMismatch(length, count, colour, beside, pixel, where) {
  let lastPair = -1;
  for (let d = 0; d < length; ++d) {
    const at = (d + 0.5) * count / length;
    const h = Math.min(count - 1, Math.floor(at));
    const got = pixel(d);
    if (within(got, [colour(h), beside(h)])) {
      lastPair = -1;
      continue;
    }
    const other = at - h < 0.5 ? h - 1 : h + 1;
    if (other < 0 || other >= count || !within(got, [colour(h), beside(h), colour(other), beside(other)]))
      return `${where(d)}: ${hex(got)} is no blend of screen pixel ${h} (${hex(colour(h))}) and its neighbours`;
    const pair = Math.min(h, other);
    if (pair === lastPair) return `${where(d)}: two pixels side by side blend screen pixels ${pair} and ${pair + 1}`;
    lastPair = pair;
  }
  return null;
}

// The nearest device line to the middle of screen line i of `count` over `length`, and the
// screen line beside i on that device line's side.
function middleLine(i, count, length) {
  const d = Math.round((i + 0.5) * length / count - 0.5);
  const at = (d + 0.5) * count / length;
  const beside = Math.min(count - 1, Math.max(0, at - i < 0.5 ? i - 1 : i + 1));
  return {d, beside};
}

// The sharp fill of width x height at (left, top), read along the middle of each of the
// screen's rows and columns.
export function sharpMismatch(shot, screen, left, top, width, height) {
  for (let y = 0; y < B.HEIGHT; ++y) {
    const {d: row, beside} = middleLine(y, B.HEIGHT, height);
    const m = lineMismatch(width, B.WIDTH, (h) => screen.at(h, y), (h) => screen.at(h, beside),
      (d) => rgbAt(shot, left + d, top + row), (d) => `row ${y}, device pixel ${d}`);
    if (m) return m;
  }
  for (let x = 0; x < B.WIDTH; ++x) {
    const {d: column, beside} = middleLine(x, B.WIDTH, width);
    const m = lineMismatch(height, B.HEIGHT, (h) => screen.at(x, h), (h) => screen.at(beside, h),
      (d) => rgbAt(shot, left + column, top + d), (d) => `column ${x}, device pixel ${d}`);
    if (m) return m;
  }
  return null;
}
