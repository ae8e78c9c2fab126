// The handheld's screen as the tests read it: 240 x 320 pixels as 0xRRGGBB, the board's
// cells below the navigation bar, and the places the tests tap.
export const WIDTH = 240;
export const HEIGHT = 320;
export const NAV_BAR_HEIGHT = 26;
export const MENU_BAR_TOP = 294;
export const COLUMNS = 4;
export const CELL_COUNT = 16;
export const CELL_WIDTH = 60;
export const CELL_HEIGHT = 67;
export const BLACK = 0x000000;
export const WHITE = 0xffffff;
// The Game button in the menu bar, the OK button of a screen's bar, and the new-game chooser
// (at (30, 90) with a one-pixel border): the middle of its "Standart picture" caption, and
// two points of its face, white at the top left and orange in the top band.
export const GAME_BUTTON = {x: 20, y: MENU_BAR_TOP + 13};
export const OK_BUTTON = {x: 219, y: 13};
const CHOOSER = {x: 30 + 1, y: 90 + 1};
export const STANDARD_CAPTION = {x: CHOOSER.x + 90, y: CHOOSER.y + 40};
export const chooserShown = (s) => s.at(CHOOSER.x + 5, CHOOSER.y + 5) === WHITE &&
  s.at(CHOOSER.x + 100, CHOOSER.y + 10) === 0xff8040;
export const MENU_ITEM_HEIGHT = 20;

export class Screen {
  constructor(pixels) { this.pixels = pixels; }  // Uint32Array of 0xRRGGBB

  static fromRgba(rgba, width = WIDTH, height = HEIGHT) {
    if (width !== WIDTH || height !== HEIGHT) throw new Error(`a screen is ${WIDTH} x ${HEIGHT}, not ${width} x ${height}`);
    const pixels = new Uint32Array(WIDTH * HEIGHT);
    for (let i = 0; i < pixels.length; ++i) pixels[i] = (rgba[i * 4] << 16) | (rgba[i * 4 + 1] << 8) | rgba[i * 4 + 2];
    return new Screen(pixels);
  }

  toRgba() {
    const rgba = Buffer.alloc(WIDTH * HEIGHT * 4);
    this.pixels.forEach((p, i) => {
      rgba[i * 4] = p >> 16;
      rgba[i * 4 + 1] = (p >> 8) & 0xff;
      rgba[i * 4 + 2] = p & 0xff;
      rgba[i * 4 + 3] = 255;
    });
    return {width: WIDTH, height: HEIGHT, rgba};
  }

  at(x, y) { return this.pixels[y * WIDTH + x]; }
}

export const cellLeft = (cell) => (cell % COLUMNS) * CELL_WIDTH;
export const cellTop = (cell) => NAV_BAR_HEIGHT + Math.floor(cell / COLUMNS) * CELL_HEIGHT;
export const cellMiddle = (cell) => ({x: cellLeft(cell) + CELL_WIDTH / 2, y: cellTop(cell) + Math.floor(CELL_HEIGHT / 2)});

// How many pixels of the w x h block at (x, y) differ between a and b (at (x2, y2) in b).
export function differences(a, b, x = 0, y = 0, w = WIDTH, h = HEIGHT, x2 = x, y2 = y) {
  let n = 0;
  for (let dy = 0; dy < h; ++dy)
    for (let dx = 0; dx < w; ++dx)
      if (a.at(x + dx, y + dy) !== b.at(x2 + dx, y2 + dy)) ++n;
  return n;
}

export const barDifferences = (a, b) => differences(a, b, 0, 0, WIDTH, NAV_BAR_HEIGHT);

export function cellDifferences(a, cellA, b, cellB) {
  return differences(a, b, cellLeft(cellA), cellTop(cellA), CELL_WIDTH, CELL_HEIGHT, cellLeft(cellB), cellTop(cellB));
}

export function cellIsBlack(s, cell) {
  for (let y = 0; y < CELL_HEIGHT; ++y)
    for (let x = 0; x < CELL_WIDTH; ++x)
      if (s.at(cellLeft(cell) + x, cellTop(cell) + y) !== BLACK) return false;
  return true;
}

// The cells shown entirely black: on a dealt board only the blank (every tile has a tinted
// edge, so no tile is all black).
export function blackCells(s) {
  const cells = [];
  for (let c = 0; c < CELL_COUNT; ++c) if (cellIsBlack(s, c)) cells.push(c);
  return cells;
}

// A tile beside the blank: the one to its right, or on the last column the one to its left.
export const neighbourOf = (blank) => (blank % COLUMNS < COLUMNS - 1 ? blank + 1 : blank - 1);

// A popup risen from the menu bar: its top edge, a black line above a white margin, found
// up the column x = 4; -1 when no popup is open.
export function popupTop(s) {
  if (s.at(4, MENU_BAR_TOP - 1) !== BLACK) return -1;
  let y = MENU_BAR_TOP - 2;
  while (y > NAV_BAR_HEIGHT && s.at(4, y) === WHITE) --y;
  return s.at(4, y) === BLACK && y <= MENU_BAR_TOP - 40 ? y : -1;
}

// The middle of the popup's entry `index` (0 the first).
export const menuItem = (top, index) => ({x: 20, y: top + 12 + index * MENU_ITEM_HEIGHT});
