// korvel-page.js - the page around the interpreter: the Spectrum's screen or the text grid, the keys, the games and the saved games.
//
// The interpreter (korvel.js and korvel.wasm, built by emscripten) draws
// through the Screen below, which its web device calls with each cell's text
// and the eight rows of pixels the Spectrum draws there. Each game runs in a
// fresh instance of the module, so nothing of one game leaks into the next;
// a new game takes the page only once its file has loaded, so a file that
// cannot be played leaves the game before it running.
'use strict';

// The text grid's colours by curses colour number, which is what the screen
// writer hands over: 0 black, 1 red, 2 green, 3 yellow, 4 blue, 5 magenta, 6 cyan, 7 white.
const COLOURS = ['#000000', '#d70000', '#00d700', '#d7d700', '#0000d7', '#d700d7', '#00d7d7', '#d7d7d7'];
const DEFAULT_INK = 7, DEFAULT_PAPER = 0;
// The Spectrum's colours by its own numbers (0 black, 1 blue, 2 red, 3 magenta,
// 4 green, 5 cyan, 6 yellow, 7 white), then the same with BRIGHT: fifteen
// colours, since bright black is black.
const SPECTRUM_RGB = [
  [0, 0, 0], [0, 0, 0xd7], [0xd7, 0, 0], [0xd7, 0, 0xd7], [0, 0xd7, 0], [0, 0xd7, 0xd7], [0xd7, 0xd7, 0], [0xd7, 0xd7, 0xd7],
  [0, 0, 0], [0, 0, 0xff], [0xff, 0, 0], [0xff, 0, 0xff], [0, 0xff, 0], [0, 0xff, 0xff], [0xff, 0xff, 0], [0xff, 0xff, 0xff],
];
// The Spectrum's colour for a curses colour number.
const SPECTRUM_OF_CURSES = [0, 2, 4, 6, 1, 3, 5, 7];
// The attribute byte: FLASH in bit 7, BRIGHT in bit 6, paper in bits 3 to 5, ink in 0 to 2.
const ATTRIBUTE = { flash: 0x80, bright: 0x40 };
const WHITE_ON_BLACK = 0x07;
const FLASH_MS = 320;  // the Spectrum swaps ink and paper every 16 frames of 50 a second
const BORDER = 16;     // pixels of border around the 256 by 192 of the screen
const CELL = 8;
// The two screens the page offers: the Spectrum's 32 by 24 cells, or 80 by 25 of text.
const SCREENS = { spectrum: { columns: 32, rows: 24 }, text: { columns: 80, rows: 25 } };

// The editing keys' codes, as the device header numbers them.
const KEY = {
  ArrowUp: 0x101, ArrowDown: 0x102, ArrowLeft: 0x103, ArrowRight: 0x104,
  Home: 0x105, End: 0x106, Backspace: 0x107, Delete: 0x108,
  Enter: 10, Escape: 27,
};
const RESIZE_KEY = 0x10a;  // the screen changed size (never typed)
// A typed character travels with this mark, so that the device tells it from
// the editing keys' codes.
const TYPED_CHARACTER = 0x1000000;
const CTRL_KEYS = { a: 1, f: 6 };  // a word left and a word right
const SAVE_FOLDER = '/saves';
const GAME_FOLDER = '/games';
const SAVED_GAME_SIZE = 512;
// The game's transcript: the plain text of what is seen and typed, which the
// live region reads out and the page offers as a download.
const TRANSCRIPT_FOLDER = '/transcript';
const TRANSCRIPT = `${TRANSCRIPT_FOLDER}/partida.txt`;
const ANNOUNCEMENTS_KEPT = 200;
// The page's address may choose what the command line would: ?database=2, ?layout=B.
const ADDRESS_OPTIONS = [
  { param: 'database', option: '--database', valid: /^\d{1,3}$/ },
  { param: 'layout', option: '--layout', valid: /^(A|B|none)$/ },
];
// What the browser keeps besides the saved games.
const STORED = { game: 'korvel.game', settings: 'korvel.settings' };
const DEFAULT_SETTINGS = { screen: 'spectrum', pause: true, colour: true };
// A downloaded saved game carries its game's number in its name: CASA.1a2b3c4d.sav.
const TIED_SAVE = /^(.*)\.([0-9a-f]{8})\.sav$/i;

// Glyphs of the page's own drawing: the menu's frame and the rule.
const BLANK_GLYPH = new Uint8Array(8);
const FRAME_GLYPHS = {
  '\u2500': [0, 0, 0, 0xff, 0, 0, 0, 0],
  '\u2502': [0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10],
  '\u250c': [0, 0, 0, 0x1f, 0x10, 0x10, 0x10, 0x10],
  '\u2510': [0, 0, 0, 0xf0, 0x10, 0x10, 0x10, 0x10],
  '\u2514': [0x10, 0x10, 0x10, 0x1f, 0, 0, 0, 0],
  '\u2518': [0x10, 0x10, 0x10, 0xf0, 0, 0, 0, 0],
};

// The key code for a keyboard event, or null when the browser should have it
// (Tab, function keys, copying with Ctrl-C).
function keyCode(event) {
  if (event.isComposing || event.metaKey) return null;
  // AltGr (Ctrl and Alt together on some systems) types @, # and [ on many keyboards.
  const altGraph = event.getModifierState('AltGraph');
  const chars = [...event.key];
  if (chars.length === 1 && (altGraph || (!event.ctrlKey && !event.altKey))) return TYPED_CHARACTER | chars[0].codePointAt(0);
  const named = (table, name) => (Object.hasOwn(table, name) ? table[name] : null);
  if (event.ctrlKey && !event.altKey) return named(CTRL_KEYS, event.key.toLowerCase());
  if (event.ctrlKey || event.altKey) return null;
  return named(KEY, event.key);
}

// The attribute of a colour pair's curses colours (the menu's cells, the pause's).
function pairAttribute(pairs, pair) {
  const colours = pairs.get(pair);
  if (!colours) return WHITE_ON_BLACK;
  return (SPECTRUM_OF_CURSES[colours[1]] << 3) | SPECTRUM_OF_CURSES[colours[0]];
}

function blankCell(attribute) { return { ch: ' ', pair: 0, attribute, glyph: BLANK_GLYPH }; }

// The cells of one game's screen: their text for the grid in the page, and
// their glyphs and attributes for the Spectrum's screen.
class Screen {
  constructor(page, opened, closed) {
    this.page = page;
    this.opened = opened;  // called when the game opens its screen: its file has loaded
    this.closed = closed;  // called when the game closes its screen: it has ended
    this.shown = false;    // the page shows this screen (from open on, until another game's takes it)
    this.detached = false;
    this.rows = 0;
    this.columns = 0;
    this.cells = [];
    this.overlay = null;  // the menu's cells, drawn over the screen while it is open
    this.dirty = new Set();
    this.pairs = new Map();
    this.pairsChanged = true;
    this.cursor = { row: 0, column: 0 };
    this.keys = [];
    this.waiter = null;
    this.lastPair = 0;
    this.lastAttribute = WHITE_ON_BLACK;
    this.border = 0;
  }

  columnsWanted() { return SCREENS[this.page.screenKind].columns; }
  rowsWanted() { return SCREENS[this.page.screenKind].rows; }

  open(databaseHash, border) {
    if (this.detached) return;
    this.rows = this.rowsWanted();
    this.columns = this.columnsWanted();
    this.border = border;
    this.clear(WHITE_ON_BLACK);
    this.opened(this, (databaseHash >>> 0).toString(16).padStart(8, '0'));  // the C side's unsigned comes as a signed number
    this.shown = true;
    this.page.showScreen(this);
    this.refresh();
  }

  close() {
    this.refresh();
    if (!this.detached) this.closed();
  }

  blankRow(attribute) { return Array.from({ length: this.columns }, () => blankCell(attribute)); }

  put(row, column, character, pair, attribute, glyph) {
    if (row < 0 || row >= this.rows || column < 0 || column >= this.columns) return;
    this.cells[row][column] = { ch: String.fromCodePoint(character), pair, attribute, glyph };
    this.lastPair = pair;
    this.lastAttribute = attribute;
    this.dirty.add(row);
  }

  // A picture in the upper rows: `bitmap` holds 32 bytes for each pixel line
  // from the top (bit 7 the leftmost pixel), `attributes` one attribute byte
  // for each cell of each row of 8 lines, as the Spectrum's screen keeps them.
  picture(rowCount, bitmap, attributes) {
    for (let row = 0; row < Math.min(rowCount, this.rows); row++) {
      for (let column = 0; column < Math.min(32, this.columns); column++) {
        const glyph = new Uint8Array(8);
        for (let line = 0; line < 8; line++) glyph[line] = bitmap[(row * 8 + line) * 32 + column] ?? 0;
        this.cells[row][column] = { ch: ' ', pair: 0, attribute: attributes[row * 32 + column] ?? WHITE_ON_BLACK, glyph };
      }
      this.dirty.add(row);
    }
  }

  definePair(pair, ink, paper) {
    this.pairs.set(pair, [ink & 7, paper & 7]);
    this.pairsChanged = true;
  }

  clear(attribute) {
    this.lastAttribute = attribute;
    this.cells = Array.from({ length: this.rows }, () => this.blankRow(attribute));
    this.border = (attribute >> 3) & 7;
    this.page.borderChanged = true;
    for (let r = 0; r < this.rows; r++) this.dirty.add(r);
  }

  scroll(top, attribute) {
    if (top < 0 || top >= this.rows) return;
    this.cells.splice(top, 1);
    this.cells.push(this.blankRow(attribute));
    for (let r = top; r < this.rows; r++) this.dirty.add(r);
  }

  rule(row, pair, attribute) {
    if (row < 0 || row >= this.rows) return;
    const glyph = Uint8Array.from(FRAME_GLYPHS['\u2500']);
    this.cells[row] = Array.from({ length: this.columns }, () => ({ ch: '\u2500', pair, attribute, glyph }));
    this.dirty.add(row);
  }

  placeCursor(row, column) {
    this.dirty.add(this.cursor.row);
    this.cursor = { row, column };
    this.dirty.add(row);
  }

  // The page switched between its screens: the cells keep their places (the
  // rows cut or filled out), the newest rows stay when there are fewer, and
  // the game is told with a change of size.
  resize() {
    const rows = this.rowsWanted(), columns = this.columnsWanted();
    if (rows === this.rows && columns === this.columns) return;
    const lost = Math.max(0, this.cursor.row - (rows - 1));
    const kept = this.cells.slice(lost, lost + rows);
    this.columns = columns;
    while (kept.length < rows) kept.push(this.blankRow(this.lastAttribute));
    this.cells = kept.map(row => {
      const cut = row.slice(0, columns);
      const fill = cut.length ? cut[cut.length - 1].attribute : this.lastAttribute;
      while (cut.length < columns) cut.push(blankCell(fill));
      return cut;
    });
    this.rows = rows;
    this.cursor = { row: this.cursor.row - lost, column: Math.min(this.cursor.column, columns - 1) };
    this.overlay = null;
    for (let r = 0; r < rows; r++) this.dirty.add(r);
    this.pushKey(RESIZE_KEY);
  }

  refresh() {
    if (this.detached || !this.shown) return;
    if (this.pairsChanged) this.page.stylePairs(this.pairs);
    this.pairsChanged = false;
    for (const row of this.dirty) if (row >= 0 && row < this.rows) this.page.drawRow(row, this.shownRow(row), this.cursorIn(row));
    this.dirty.clear();
    this.page.paintScreen(this);
  }

  shownRow(row) {
    const cells = this.cells[row];
    const over = this.overlay && this.overlay.cellsAt(row, this.pairs);
    return over ? cells.map((cell, column) => over[column] || cell) : cells;
  }

  cursorIn(row) { return !this.overlay && row === this.cursor.row ? this.cursor.column : -1; }

  // Keys come in from the page; the interpreter takes them one at a time.
  pushKey(code) {
    if (this.waiter) {
      const resolve = this.waiter;
      this.waiter = null;
      resolve(code);
    } else {
      this.keys.push(code);
    }
  }

  nextKey() {
    if (this.keys.length) return Promise.resolve(this.keys.shift());
    this.page.waitingForKey(this);
    return new Promise(resolve => { this.waiter = resolve; });
  }

  // The debugger's command line, echoed at the cursor as it is typed.
  async readLine(most) {
    let line = '';
    const start = { ...this.cursor };
    for (;;) {
      const key = await this.nextKey();
      if (key === KEY.Enter) return line;
      if (key === KEY.Backspace && line.length) {
        line = [...line].slice(0, -1).join('');
      } else if ((key & TYPED_CHARACTER) && [...line].length < most) {
        line += String.fromCodePoint(key & ~TYPED_CHARACTER);
      } else {
        continue;
      }
      this.echo(start, [...line]);
    }
  }

  echo(start, chars) {
    const row = Math.min(start.row, this.rows - 1);
    for (let c = start.column; c < this.columns; c++) {
      const ch = chars[c - start.column] ?? ' ';
      this.put(row, c, ch.codePointAt(0), this.lastPair, this.lastAttribute, this.page.glyphOf(ch));
    }
    this.placeCursor(row, Math.min(start.column + chars.length, this.columns - 1));
    this.refresh();
  }

  windowOpen(rows, columns, top, left) { this.overlay = new MenuBox(rows, columns, top, left); }
  windowPut(row, column, character, pair, glyph) {
    this.overlay?.put(row, column, String.fromCodePoint(character), pair, glyph);
    this.markOverlay();
  }
  windowFrame(pair) { this.overlay?.frame(pair); this.markOverlay(); }
  windowClose() { this.markOverlay(); this.overlay = null; }
  markOverlay() { if (this.overlay) for (let r = 0; r < this.overlay.rows; r++) this.dirty.add(this.overlay.top + r); this.dirty.add(this.cursor.row); }
}

// The popup menu: a framed box of cells laid over the screen.
class MenuBox {
  constructor(rows, columns, top, left) {
    Object.assign(this, { rows, columns, top, left });
    this.cells = Array.from({ length: rows }, () => Array(columns).fill(null));
  }

  put(row, column, ch, pair, glyph) {
    if (row >= 0 && row < this.rows && column >= 0 && column < this.columns) this.cells[row][column] = { ch, pair, glyph };
  }

  frame(pair) {
    const last = this.columns - 1, bottom = this.rows - 1;
    for (let r = 0; r <= bottom; r++) {
      for (let c = 0; c <= last; c++) {
        const edge = r === 0 || r === bottom || c === 0 || c === last;
        if (!edge && this.cells[r][c]) continue;
        let ch = ' ';
        if (r === 0) ch = c === 0 ? '\u250c' : c === last ? '\u2510' : '\u2500';
        else if (r === bottom) ch = c === 0 ? '\u2514' : c === last ? '\u2518' : '\u2500';
        else if (c === 0 || c === last) ch = '\u2502';
        this.cells[r][c] = { ch, pair, glyph: FRAME_GLYPHS[ch] || BLANK_GLYPH };
      }
    }
  }

  cellsAt(screenRow, pairs) {
    const r = screenRow - this.top;
    if (r < 0 || r >= this.rows) return null;
    const row = [];
    this.cells[r].forEach((cell, c) => {
      if (cell) row[this.left + c] = { ...cell, attribute: pairAttribute(pairs, cell.pair) };
    });
    return row;
  }
}

// The Spectrum's screen in a canvas: 256 by 192 pixels and the border, drawn
// a cell at a time from each cell's glyph and attribute, scaled by a whole
// number of the screen's own pixels.
class SpectrumCanvas {
  constructor(canvas) {
    this.canvas = canvas;
    this.width = 256 + 2 * BORDER;
    this.height = 192 + 2 * BORDER;
    canvas.width = this.width;
    canvas.height = this.height;
    this.context = canvas.getContext('2d');
    this.image = this.context.createImageData(this.width, this.height);
    this.flashOn = false;
    this.hasFlash = false;
    this.colour = true;
  }

  // The attribute's ink and paper as palette indexes, FLASH and the cursor applied.
  inkAndPaper(attribute, flashing) {
    if (!this.colour) attribute = WHITE_ON_BLACK;
    const bright = attribute & ATTRIBUTE.bright ? 8 : 0;
    let ink = (attribute & 7) | bright, paper = ((attribute >> 3) & 7) | bright;
    if (flashing && this.flashOn) [ink, paper] = [paper, ink];
    return [ink, paper];
  }

  paintCell(row, column, glyph, attribute, isCursor) {
    const flashing = isCursor || (this.colour && (attribute & ATTRIBUTE.flash) !== 0);
    if (flashing) this.hasFlash = true;
    const [ink, paper] = this.inkAndPaper(attribute, flashing);
    const inkRgb = SPECTRUM_RGB[ink], paperRgb = SPECTRUM_RGB[paper];
    const data = this.image.data;
    for (let line = 0; line < CELL; line++) {
      const bits = glyph[line] ?? 0;
      let at = ((BORDER + row * CELL + line) * this.width + BORDER + column * CELL) * 4;
      for (let bit = 0x80; bit; bit >>= 1, at += 4) {
        const rgb = bits & bit ? inkRgb : paperRgb;
        data[at] = rgb[0];
        data[at + 1] = rgb[1];
        data[at + 2] = rgb[2];
        data[at + 3] = 255;
      }
    }
  }

  paintBorder(colour) {
    const rgb = SPECTRUM_RGB[this.colour ? colour & 7 : 0];
    const data = this.image.data;
    for (let y = 0; y < this.height; y++) {
      for (let x = 0; x < this.width; x++) {
        if (y >= BORDER && y < this.height - BORDER && x >= BORDER && x < this.width - BORDER) continue;
        const at = (y * this.width + x) * 4;
        data[at] = rgb[0];
        data[at + 1] = rgb[1];
        data[at + 2] = rgb[2];
        data[at + 3] = 255;
      }
    }
  }

  // The whole screen from the game's cells (its first 32 columns and 24 rows).
  paint(screen) {
    this.hasFlash = false;
    this.paintBorder(screen.border);
    for (let row = 0; row < Math.min(24, screen.rows); row++) {
      const cells = screen.shownRow(row);
      const cursor = screen.cursorIn(row);
      for (let column = 0; column < Math.min(32, screen.columns); column++) {
        const cell = cells[column];
        this.paintCell(row, column, cell.glyph, cell.attribute, column === cursor);
      }
    }
    this.context.putImageData(this.image, 0, 0);
  }

  // The largest whole number of the screen's pixels per device pixel that
  // fits the room, at least 1; the canvas's size in the page's pixels.
  fit(roomWidth, roomHeight) {
    const ratio = window.devicePixelRatio || 1;
    const scale = Math.max(1, Math.floor(Math.min(roomWidth * ratio / this.width, roomHeight * ratio / this.height)));
    return { scale: scale / ratio, width: this.width * scale / ratio, height: this.height * scale / ratio };
  }
}

// The page's own parts: the grid's rows, the Spectrum's screen, the pair
// colours, the live region, the status line, the messages and the settings.
class Page {
  constructor() {
    this.display = document.getElementById('display');
    this.screenElement = document.getElementById('screen');
    this.announcer = document.getElementById('announcer');
    this.status = document.getElementById('status');
    this.pairStyle = document.getElementById('pairs');
    this.message = document.getElementById('message');
    this.canvas = new SpectrumCanvas(document.getElementById('spectrum'));
    this.rowElements = [];
    this.waits = 0;
    this.screen = null;  // the screen shown
    this.borderChanged = true;
    this.settings = { ...DEFAULT_SETTINGS, ...readStored(STORED.settings) };
    if (!Object.hasOwn(SCREENS, this.settings.screen)) this.settings.screen = DEFAULT_SETTINGS.screen;
    this.glyphs = new Map();  // glyphs for the debugger's echo, learnt from the cells drawn
    setInterval(() => this.flash(), FLASH_MS);
    window.addEventListener('resize', () => this.layout());
  }

  get screenKind() { return this.settings.screen; }

  saveSettings() { writeStored(STORED.settings, this.settings); }

  showScreen(screen) {
    this.screen = screen;
    this.buildRows(screen.rows);
    this.applySettings();
  }

  buildRows(count) {
    this.screenElement.replaceChildren();
    this.rowElements = [];
    for (let r = 0; r < count; r++) {
      const row = document.createElement('div');
      row.className = 'row';
      this.screenElement.append(row);
      this.rowElements.push(row);
    }
  }

  // The settings as the page shows them: which screen, the colours.
  applySettings() {
    const spectrum = this.screenKind === 'spectrum';
    document.body.classList.toggle('spectrum', spectrum);
    document.body.classList.toggle('text', !spectrum);
    document.body.classList.toggle('no-colour', !this.settings.colour);
    document.getElementById('screen-kind').checked = spectrum;
    document.getElementById('pause-on').checked = this.settings.pause;
    document.getElementById('colour-on').checked = this.settings.colour;
    this.canvas.colour = this.settings.colour;
    if (this.screen) this.stylePairs(this.screen.pairs);
    this.layout();
  }

  // The Spectrum's screen as large as the window allows it in whole steps;
  // the grid lies over it, a cell of text on each cell of pixels.
  layout() {
    if (this.screenKind !== 'spectrum') return;
    const style = getComputedStyle(document.querySelector('main'));
    const roomWidth = document.documentElement.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight);
    const roomHeight = Math.max(window.innerHeight - 140, 240);
    const { scale, width, height } = this.canvas.fit(roomWidth, roomHeight);
    this.display.style.setProperty('--display-width', `${width}px`);
    this.display.style.setProperty('--display-height', `${height}px`);
    this.display.style.setProperty('--cell', `${CELL * scale}px`);
    this.display.style.setProperty('--border', `${BORDER * scale}px`);
    if (this.screen) this.paintScreen(this.screen);
  }

  paintScreen(screen) {
    if (this.screenKind !== 'spectrum' || screen !== this.screen) return;
    this.canvas.paint(screen);
  }

  flash() {
    this.canvas.flashOn = !this.canvas.flashOn;
    if (this.canvas.hasFlash && this.screen) this.paintScreen(this.screen);
  }

  stylePairs(pairs) {
    const colour = this.settings.colour;
    const rule = (pair, ink, paper) => `.p${pair}{color:${COLOURS[colour ? ink : DEFAULT_INK]};background:${COLOURS[colour ? paper : DEFAULT_PAPER]}}`;
    const rules = [rule(0, DEFAULT_INK, DEFAULT_PAPER)];
    for (const [pair, [ink, paper]] of pairs) rules.push(rule(pair, ink, paper));
    this.pairStyle.textContent = rules.join('\n');
  }

  // One row as runs of text in one colour pair; the cursor's cell is a run of its own.
  drawRow(row, cells, cursorColumn) {
    const element = this.rowElements[row];
    if (!element) return;
    const runs = [];
    cells.forEach((cell, column) => {
      if (cell.ch !== ' ' && !this.glyphs.has(cell.ch)) this.glyphs.set(cell.ch, cell.glyph);
      const last = runs[runs.length - 1];
      const isCursor = column === cursorColumn;
      if (last && last.pair === cell.pair && !isCursor && !last.cursor) last.text += cell.ch;
      else runs.push({ pair: cell.pair, text: cell.ch, cursor: isCursor });
    });
    element.replaceChildren(...runs.map(run => {
      const span = document.createElement('span');
      span.className = run.cursor ? `p${run.pair} cursor` : `p${run.pair}`;
      span.textContent = run.text;
      return span;
    }));
  }

  // The glyph of a character the debugger's line echoes (the interpreter
  // draws all others): one the screen has shown, else a blank cell.
  glyphOf(ch) { return this.glyphs.get(ch) || BLANK_GLYPH; }

  announce(text) {
    const line = document.createElement('p');
    line.textContent = text;
    this.announcer.append(line);
    while (this.announcer.childElementCount > ANNOUNCEMENTS_KEPT) this.announcer.firstElementChild.remove();
  }

  // The game waits: the moment to read out its new text and keep its saved
  // games, and a sign for the tests.
  waitingForKey(screen) {
    if (screen.detached || !screen.shown) return;
    games.announceNewText();
    games.persistSaves();
    this.waits++;
    document.body.dataset.waits = String(this.waits);
    document.body.dataset.state = 'waiting';
  }

  say(text) { this.status.textContent = text; }

  // A message the player closes: why a file is not played, a refused saved game.
  tell(text) {
    document.getElementById('message-text').textContent = text;
    this.message.hidden = false;
    document.getElementById('message-close').focus();
  }

  closeMessage() {
    this.message.hidden = true;
    this.screenElement.focus();
  }
}

// What the browser keeps: the settings, the last game's file.
function readStored(key) {
  try {
    return JSON.parse(localStorage.getItem(key)) || {};
  } catch {
    return {};
  }
}

function writeStored(key, value) {
  try {
    localStorage.setItem(key, JSON.stringify(value));
    return true;
  } catch {
    return false;
  }
}

function toBase64(bytes) {
  let text = '';
  for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  return btoa(text);
}

function fromBase64(text) { return Uint8Array.from(atob(text), ch => ch.charCodeAt(0)); }

// One game at a time: each runs in its own instance of the module.
class Games {
  constructor(page) {
    this.page = page;
    this.screen = null;
    this.module = null;
    this.wasm = null;
    this.current = null;  // { name, bytes, remembered, hash } of the game being played
    this.syncing = false;
    this.syncAgain = false;
    this.ended = false;
    this.announced = 0;  // how much of the transcript the live region has read out
    this.decoder = new TextDecoder();
  }

  async compiledWasm() {
    if (!this.wasm) {
      const response = await fetch('korvel.wasm');
      if (!response.ok) throw new Error(`korvel.wasm: ${response.status}`);
      this.wasm = await WebAssembly.compile(await response.arrayBuffer());
    }
    return this.wasm;
  }

  // Starts a game in a module of its own. It takes the page when it opens its
  // screen; until then the game before it goes on, and a file that cannot be
  // played is only refused with the reason it gives. `remembered`: the file
  // is kept in the browser as the game to load again.
  async start(name, bytes, remembered = false) {
    const game = { name, bytes, remembered, hash: null };
    const output = [];
    let module = null;
    const screen = new Screen(this.page,
                              (opened, hash) => this.adopt(opened, module, game, hash),
                              () => this.finished(screen, 0, output));
    const wasm = await this.compiledWasm();
    module = await createKorvel({
      korvelScreen: screen,
      print: text => output.push(text),
      printErr: text => output.push(text),
      instantiateWasm(imports, done) {
        WebAssembly.instantiate(wasm, imports).then(instance => done(instance, wasm));
        return {};
      },
      onExit: status => (screen.shown ? this.finished(screen, status, output) : this.refused(game, output)),
    });
    await this.mountSaves(module);
    const FS = module.FS;
    FS.mkdir(GAME_FOLDER);
    FS.mkdir(TRANSCRIPT_FOLDER);
    const path = `${GAME_FOLDER}/${name}`;
    FS.writeFile(path, bytes);
    const asked = new URLSearchParams(location.search);
    const args = ['--transcript', TRANSCRIPT];
    if (!this.page.settings.pause) args.push('--no-pause');
    for (const { param, option, valid } of ADDRESS_OPTIONS) {
      const value = asked.get(param);
      if (value !== null && valid.test(value)) args.push(option, value);
    }
    args.push(path);
    if (asked.has('debug')) args.push('debug');
    module.callMain(args);
  }

  // The new game's file has loaded and it opens its screen: the game before
  // it ends here, and this one's saved games are those filed under its hash.
  adopt(screen, module, game, hash) {
    if (this.screen) this.screen.detached = true;
    this.screen = screen;
    this.module = module;
    this.current = { ...game, hash };
    this.ended = false;
    this.announced = 0;
    this.decoder = new TextDecoder();
    const FS = module.FS;
    const folder = `${SAVE_FOLDER}/${hash}`;
    if (!FS.analyzePath(folder).exists) FS.mkdir(folder);
    FS.chdir(folder);
    document.body.dataset.state = 'running';
    document.body.dataset.game = hash;
    const title = gameTitle(game.name);
    document.title = `${title} · korvel`;
    document.getElementById('game-name').textContent = title;
    this.page.say(`Jugando: ${game.name}`);
    if (game.remembered) this.remember(game);
    document.getElementById('back-to-demo').hidden = !readStored(STORED.game).name;
    this.listSaves();
  }

  remember(game) {
    if (!writeStored(STORED.game, { name: game.name, data: toBase64(game.bytes) })) {
      this.page.say(`Jugando: ${game.name}. El navegador no tiene sitio para guardarla: no se cargará al volver.`);
    }
  }

  forgetGame() {
    try {
      localStorage.removeItem(STORED.game);
    } catch {
      // nothing was kept
    }
  }

  // A file that cannot be played: the game that runs goes on; the player
  // reads why (korvel's own message) and closes it.
  refused(game, output) {
    const said = output.join('\n').trim() || 'No se pudo jugar.';
    this.page.tell(`${game.name}: ${said}`);
    document.body.dataset.refused = String(Number(document.body.dataset.refused || 0) + 1);
    if (!this.screen) {  // nothing ran before it: a kept game that no longer plays
      this.forgetGame();
      startDemo().catch(fail);
    }
  }

  // The game closed its screen: it has ended.
  finished(screen, status, output) {
    if (screen.detached || this.ended) return;
    this.announceNewText();
    this.ended = true;
    document.body.dataset.state = 'ended';
    this.persistSaves();
    const said = output.join('\n').trim();
    const ending = 'La partida ha terminado. Pulsa Intro para empezarla de nuevo.';
    this.page.say(said ? `${said} ${status ? '' : ending}`.trim() : ending);
  }

  restart() {
    if (this.current) this.start(this.current.name, this.current.bytes).catch(fail);
  }

  key(code) {
    if (this.ended) {
      if (code === KEY.Enter) this.restart();
      return;
    }
    if (this.screen) {
      document.body.dataset.state = 'running';
      this.screen.pushKey(code);
    }
  }

  setPause(on) { this.module?._korvel_page_pause(on ? 1 : 0); }

  // The transcript is flushed before every wait: what it gained since the
  // last wait is the text the player has not heard yet.
  announceNewText() {
    const FS = this.module?.FS;
    if (!FS) return;
    let size;
    try {
      size = FS.stat(TRANSCRIPT).size;
    } catch {
      return;
    }
    if (size <= this.announced) return;
    const bytes = new Uint8Array(size - this.announced);
    const stream = FS.open(TRANSCRIPT, 'r');
    FS.read(stream, bytes, 0, bytes.length, this.announced);
    FS.close(stream);
    this.announced = size;
    const text = this.decoder.decode(bytes, { stream: true });
    if (text) this.page.announce(text);
  }

  downloadTranscript() {
    const FS = this.module?.FS;
    if (!FS || !this.current) return;
    try {
      offerDownload(`${this.current.name.replace(/\.[^.]*$/, '')}.txt`, FS.readFile(TRANSCRIPT));
    } catch {
      this.page.say('Todavía no hay transcripción.');
    }
  }

  // Saved games live in the browser's storage, in a folder for each game.
  mountSaves(module) {
    const FS = module.FS;
    FS.mkdir(SAVE_FOLDER);
    FS.mount(module.IDBFS, {}, SAVE_FOLDER);
    return new Promise((resolve, reject) => FS.syncfs(true, error => (error ? reject(error) : resolve())));
  }

  saveFolder() { return `${SAVE_FOLDER}/${this.current.hash}`; }

  persistSaves() {
    const module = this.module;
    if (!module || !this.current) return;
    if (this.syncing) {
      this.syncAgain = true;
      return;
    }
    this.syncing = true;
    const kept = this.savedGames();
    module.FS.syncfs(false, error => {
      this.syncing = false;
      if (error) this.page.say(`No se pudieron guardar las partidas: ${error}`);
      else document.body.dataset.kept = kept.join(' ');  // what the browser's storage now holds of this game
      this.listSaves();
      if (this.syncAgain) {
        this.syncAgain = false;
        this.persistSaves();
      }
    });
  }

  savedGames() {
    if (!this.module || !this.current) return [];
    const FS = this.module.FS;
    const folder = this.saveFolder();
    return FS.readdir(folder).filter(name => {
      try {
        const stat = FS.stat(`${folder}/${name}`);
        return FS.isFile(stat.mode) && stat.size === SAVED_GAME_SIZE;
      } catch {
        return false;
      }
    }).sort();
  }

  listSaves() {
    const select = document.getElementById('saves');
    const chosen = select.value;
    select.replaceChildren(...this.savedGames().map(name => new Option(name, name, false, name === chosen)));
  }

  // The file's name carries the game's hash, so that it goes back to the same game.
  downloadSave(name) {
    if (!this.module || !name) return;
    const bytes = this.module.FS.readFile(`${this.saveFolder()}/${name}`);
    offerDownload(`${name.replace(/\.sav$/i, '')}.${this.current.hash}.sav`, bytes);
  }

  uploadSave(name, bytes) {
    if (!this.module || !this.current) return;
    if (bytes.length !== SAVED_GAME_SIZE) {
      this.page.say(`${name} no es una partida guardada: no tiene ${SAVED_GAME_SIZE} bytes.`);
      return;
    }
    const tie = TIED_SAVE.exec(name);
    if (tie && tie[2].toLowerCase() !== this.current.hash) {
      const refusal = `${name} es una partida guardada de otra aventura: no se carga en esta.`;
      this.page.say(refusal);
      this.page.tell(refusal);
      return;
    }
    const typed = nameToType(tie ? `${tie[1]}.sav` : name);
    this.module.FS.writeFile(`${this.saveFolder()}/${typed}.sav`, bytes);
    this.persistSaves();
    this.page.say(`Partida subida: ${typed}.sav. Cárgala desde la aventura con el nombre ${typed}.`);
  }
}

// The game's name as its file gives it.
function gameTitle(fileName) { return fileName.replace(/\.(sna|sp|z80|tap|tzx)$/i, ''); }

function offerDownload(name, bytes) {
  const url = URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' }));
  const link = document.createElement('a');
  link.href = url;
  link.download = name;
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(url), 1000);
}

// A file name that the interpreter's file system takes as it is.
function safeName(name) {
  const base = name.split(/[\\/]/).pop() || 'juego';
  return base.replace(/[^A-Za-z0-9._-]/g, '_');
}

// The name to type at LOAD for an uploaded file. LOAD finds only what the
// typed name becomes: upper case (the line editor's), its first eight
// characters, cut at a dot, with ".sav" added.
function nameToType(fileName) {
  const typed = fileName.replace(/\.sav$/i, '').toUpperCase().slice(0, 8).split('.')[0];
  return typed || 'PARTIDA';
}

function fileBytes(file) {
  return file.arrayBuffer().then(buffer => new Uint8Array(buffer));
}

async function fetchGame(address) {
  const url = new URL(address, location.href);
  if (url.origin !== location.origin) throw new Error(`Solo se cargan juegos de este mismo sitio: ${address}`);
  // A same-site address that redirects to another site is refused too.
  const response = await fetch(url, { mode: 'same-origin' }).catch(() => {
    throw new Error(`No se pudo cargar ${address}; solo se cargan juegos de este mismo sitio`);
  });
  if (!response.ok) throw new Error(`No se pudo cargar ${address} (${response.status})`);
  return [safeName(decodeURIComponent(url.pathname)), new Uint8Array(await response.arrayBuffer())];
}

function fail(error) {
  page.say(String(error.message || error));
  document.body.dataset.state = 'failed';
}

const page = new Page();
const games = new Games(page);
const screenElement = document.getElementById('screen');

async function startDemo() {
  const [name, bytes] = await fetchGame('demo.sna');
  await games.start(name, bytes);
}

function playFile(file) {
  if (file) fileBytes(file).then(bytes => games.start(safeName(file.name), bytes, true)).catch(fail);
}

function typingInAField(event) {
  const target = event.target;
  return target instanceof HTMLInputElement || target instanceof HTMLSelectElement ||
         target instanceof HTMLButtonElement || target instanceof HTMLTextAreaElement ||
         target instanceof HTMLDetailsElement || target.closest?.('summary');
}

document.addEventListener('keydown', event => {
  if (typingInAField(event)) return;
  if (!page.message.hidden) {
    if (event.key === 'Escape' || event.key === 'Enter') {
      event.preventDefault();
      page.closeMessage();
    }
    return;
  }
  const code = keyCode(event);
  if (code === null) return;
  event.preventDefault();
  games.key(code);
});

document.getElementById('touch-form').addEventListener('submit', event => {
  event.preventDefault();
  const field = document.getElementById('touch-line');
  for (const ch of field.value) games.key(TYPED_CHARACTER | ch.codePointAt(0));
  games.key(KEY.Enter);
  field.value = '';
});

document.getElementById('game-file').addEventListener('change', event => {
  playFile(event.target.files[0]);
  event.target.value = '';
  screenElement.focus();
});

document.getElementById('back-to-demo').addEventListener('click', () => {
  games.forgetGame();
  startDemo().catch(fail);
  screenElement.focus();
});

document.getElementById('message-close').addEventListener('click', () => page.closeMessage());

// The switches: which screen, the pause, the colours; each kept in the browser.
document.getElementById('screen-kind').addEventListener('change', event => {
  page.settings.screen = event.target.checked ? 'spectrum' : 'text';
  page.saveSettings();
  page.applySettings();
  if (page.screen) {
    page.screen.resize();
    page.buildRows(page.screen.rows);
    for (let r = 0; r < page.screen.rows; r++) page.screen.dirty.add(r);
    page.screen.refresh();
  }
  screenElement.focus();
});

document.getElementById('pause-on').addEventListener('change', event => {
  page.settings.pause = event.target.checked;
  page.saveSettings();
  games.setPause(page.settings.pause);
  screenElement.focus();
});

document.getElementById('colour-on').addEventListener('change', event => {
  page.settings.colour = event.target.checked;
  page.saveSettings();
  page.applySettings();
  screenElement.focus();
});

// After a tool the keys go to the game again.
document.getElementById('transcript-download').addEventListener('click', () => {
  games.downloadTranscript();
  screenElement.focus();
});

document.getElementById('save-download').addEventListener('click', () => {
  games.downloadSave(document.getElementById('saves').value);
  screenElement.focus();
});

document.getElementById('save-upload').addEventListener('change', event => {
  const file = event.target.files[0];
  event.target.value = '';
  screenElement.focus();
  if (file) fileBytes(file).then(bytes => games.uploadSave(file.name, bytes)).catch(fail);
});

document.addEventListener('dragover', event => {
  event.preventDefault();
  document.body.classList.add('dragging');
});
document.addEventListener('dragleave', () => document.body.classList.remove('dragging'));
document.addEventListener('drop', event => {
  event.preventDefault();
  document.body.classList.remove('dragging');
  playFile(event.dataTransfer.files[0]);
});

screenElement.addEventListener('click', () => screenElement.focus());

// The game the address asks for, else the one kept from the last visit, else the demo.
(async () => {
  page.applySettings();
  const asked = new URLSearchParams(location.search).get('game');
  const kept = readStored(STORED.game);
  if (asked) {
    const [name, bytes] = await fetchGame(asked);
    await games.start(name, bytes);
  } else if (kept.name && kept.data) {
    await games.start(kept.name, fromBase64(kept.data), true);
  } else {
    await startDemo();
  }
  screenElement.focus();
})().catch(fail);
