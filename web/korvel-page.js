// korvel-page.js - the page around the interpreter: the screen grid, the keys, the games and the saved games.
//
// The interpreter (korvel.js and korvel.wasm, built by emscripten) draws
// through the Screen below, which its web device calls; each game runs in a
// fresh instance of the module, so nothing of one game leaks into the next.
'use strict';

// Spectrum colours by curses colour number, which is what the screen writer
// hands over: 0 black, 1 red, 2 green, 3 yellow, 4 blue, 5 magenta, 6 cyan, 7 white.
const COLOURS = ['#000000', '#d70000', '#00d700', '#d7d700', '#0000d7', '#d700d7', '#00d7d7', '#d7d7d7'];
const DEFAULT_INK = 7, DEFAULT_PAPER = 0;

// The editing keys' codes, as the device header numbers them.
const KEY = {
  ArrowUp: 0x101, ArrowDown: 0x102, ArrowLeft: 0x103, ArrowRight: 0x104,
  Home: 0x105, End: 0x106, Backspace: 0x107, Delete: 0x108,
  Enter: 10, Escape: 27,
};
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

// The 80 by 25 cells of one game's screen, drawn into the page as text rows.
class Screen {
  constructor(page, closed) {
    this.page = page;
    this.closed = closed;  // called when the game closes its screen: it has ended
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
  }

  open(rows, columns) {
    if (this.detached) return;
    this.rows = rows;
    this.columns = columns;
    this.page.buildRows(rows);
    this.clear();
    this.refresh();
  }

  close() {
    this.refresh();
    if (!this.detached) this.closed();
  }

  blankRow() { return Array.from({ length: this.columns }, () => ({ ch: ' ', pair: 0 })); }

  put(row, column, character, pair) {
    if (row < 0 || row >= this.rows || column < 0 || column >= this.columns) return;
    this.cells[row][column] = { ch: String.fromCodePoint(character), pair };
    this.lastPair = pair;
    this.dirty.add(row);
  }

  definePair(pair, ink, paper) {
    this.pairs.set(pair, [ink & 7, paper & 7]);
    this.pairsChanged = true;
  }

  clear() {
    this.cells = Array.from({ length: this.rows }, () => this.blankRow());
    for (let r = 0; r < this.rows; r++) this.dirty.add(r);
  }

  scroll(top) {
    if (top < 0 || top >= this.rows) return;
    this.cells.splice(top, 1);
    this.cells.push(this.blankRow());
    for (let r = top; r < this.rows; r++) this.dirty.add(r);
  }

  rule(row, pair) {
    if (row < 0 || row >= this.rows) return;
    this.cells[row] = Array.from({ length: this.columns }, () => ({ ch: '\u2500', pair }));
    this.dirty.add(row);
  }

  placeCursor(row, column) {
    this.dirty.add(this.cursor.row);
    this.cursor = { row, column };
    this.dirty.add(row);
  }

  refresh() {
    if (this.detached) return;
    if (this.pairsChanged) this.page.stylePairs(this.pairs);
    this.pairsChanged = false;
    for (const row of this.dirty) if (row >= 0 && row < this.rows) this.page.drawRow(row, this.shownRow(row), this.cursorIn(row));
    this.dirty.clear();
  }

  shownRow(row) {
    const cells = this.cells[row];
    const over = this.overlay && this.overlay.cellsAt(row);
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
      const ch = chars[c - start.column];
      this.put(row, c, (ch ?? ' ').codePointAt(0), this.lastPair);
    }
    this.placeCursor(row, Math.min(start.column + chars.length, this.columns - 1));
    this.refresh();
  }

  windowOpen(rows, columns, top, left) { this.overlay = new MenuBox(rows, columns, top, left); }
  windowPut(row, column, character, pair) { this.overlay?.put(row, column, String.fromCodePoint(character), pair); this.markOverlay(); }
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

  put(row, column, ch, pair) {
    if (row >= 0 && row < this.rows && column >= 0 && column < this.columns) this.cells[row][column] = { ch, pair };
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
        this.cells[r][c] = { ch, pair };
      }
    }
  }

  cellsAt(screenRow) {
    const r = screenRow - this.top;
    if (r < 0 || r >= this.rows) return null;
    const row = [];
    this.cells[r].forEach((cell, c) => { row[this.left + c] = cell; });
    return row;
  }
}

// The page's own parts: the grid's rows, the pair colours, the live region,
// the status line and the saved games.
class Page {
  constructor() {
    this.screenElement = document.getElementById('screen');
    this.announcer = document.getElementById('announcer');
    this.status = document.getElementById('status');
    this.pairStyle = document.getElementById('pairs');
    this.rowElements = [];
    this.waits = 0;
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

  stylePairs(pairs) {
    const rule = (pair, ink, paper) => `.p${pair}{color:${COLOURS[ink]};background:${COLOURS[paper]}}`;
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

  announce(text) {
    const line = document.createElement('p');
    line.textContent = text;
    this.announcer.append(line);
    while (this.announcer.childElementCount > ANNOUNCEMENTS_KEPT) this.announcer.firstElementChild.remove();
  }

  // The game waits: the moment to read out its new text and keep its saved
  // games, and a sign for the tests.
  waitingForKey(screen) {
    if (screen.detached) return;
    games.announceNewText();
    games.persistSaves();
    this.waits++;
    document.body.dataset.waits = String(this.waits);
    document.body.dataset.state = 'waiting';
  }

  say(text) { this.status.textContent = text; }
}

// One game at a time: each runs in its own instance of the module.
class Games {
  constructor(page) {
    this.page = page;
    this.screen = null;
    this.module = null;
    this.wasm = null;
    this.current = null;  // { name, bytes } of the game being played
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

  async start(name, bytes) {
    if (this.screen) this.screen.detached = true;
    this.current = { name, bytes };
    this.ended = false;
    this.page.buildRows(0);  // nothing of the last game stays, even if this one cannot start
    document.body.dataset.state = 'loading';
    const output = [];
    const screen = new Screen(this.page, () => this.finished(screen, 0, output));
    this.screen = screen;
    const wasm = await this.compiledWasm();
    const module = await createKorvel({
      korvelScreen: screen,
      print: text => output.push(text),
      printErr: text => output.push(text),
      instantiateWasm(imports, done) {
        WebAssembly.instantiate(wasm, imports).then(instance => done(instance, wasm));
        return {};
      },
      onExit: status => this.finished(screen, status, output),
    });
    if (screen.detached) return;
    this.module = module;
    await this.mountSaves(module);
    const FS = module.FS;
    FS.mkdir(GAME_FOLDER);
    FS.mkdir(TRANSCRIPT_FOLDER);
    this.announced = 0;
    this.decoder = new TextDecoder();
    const path = `${GAME_FOLDER}/${name}`;
    FS.writeFile(path, bytes);
    this.page.say(`Jugando: ${name}`);
    this.listSaves();
    const asked = new URLSearchParams(location.search);
    const args = ['--transcript', TRANSCRIPT];
    for (const { param, option, valid } of ADDRESS_OPTIONS) {
      const value = asked.get(param);
      if (value !== null && valid.test(value)) args.push(option, value);
    }
    args.push(path);
    if (asked.has('debug')) args.push('debug');
    document.body.dataset.state = 'running';
    module.callMain(args);
  }

  // The game closed its screen, or left before opening it (a snapshot that
  // cannot be played says why on its standard output).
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

  // Saved games live in the browser's storage, in the game's current folder.
  mountSaves(module) {
    const FS = module.FS;
    FS.mkdir(SAVE_FOLDER);
    FS.mount(module.IDBFS, {}, SAVE_FOLDER);
    FS.chdir(SAVE_FOLDER);
    return new Promise((resolve, reject) => FS.syncfs(true, error => (error ? reject(error) : resolve())));
  }

  persistSaves() {
    const module = this.module;
    if (!module) return;
    if (this.syncing) {
      this.syncAgain = true;
      return;
    }
    this.syncing = true;
    const kept = this.savedGames();
    module.FS.syncfs(false, error => {
      this.syncing = false;
      if (error) this.page.say(`No se pudieron guardar las partidas: ${error}`);
      else document.body.dataset.kept = kept.join(' ');  // what the browser's storage now holds
      this.listSaves();
      if (this.syncAgain) {
        this.syncAgain = false;
        this.persistSaves();
      }
    });
  }

  savedGames() {
    if (!this.module) return [];
    const FS = this.module.FS;
    return FS.readdir(SAVE_FOLDER).filter(name => {
      try {
        const stat = FS.stat(`${SAVE_FOLDER}/${name}`);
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

  downloadSave(name) {
    if (!this.module || !name) return;
    const bytes = this.module.FS.readFile(`${SAVE_FOLDER}/${name}`);
    offerDownload(name, bytes);
  }

  uploadSave(name, bytes) {
    if (!this.module) return;
    if (bytes.length !== SAVED_GAME_SIZE) {
      this.page.say(`${name} no es una partida guardada: no tiene ${SAVED_GAME_SIZE} bytes.`);
      return;
    }
    const typed = nameToType(name);
    this.module.FS.writeFile(`${SAVE_FOLDER}/${typed}.sav`, bytes);
    this.persistSaves();
    this.page.say(`Partida subida: ${typed}.sav. Cárgala desde la aventura con el nombre ${typed}.`);
  }
}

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

function playFile(file) {
  if (file) fileBytes(file).then(bytes => games.start(safeName(file.name), bytes)).catch(fail);
}

function typingInAField(event) {
  const target = event.target;
  return target instanceof HTMLInputElement || target instanceof HTMLSelectElement ||
         target instanceof HTMLButtonElement || target instanceof HTMLTextAreaElement;
}

document.addEventListener('keydown', event => {
  if (typingInAField(event)) return;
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

const screenElement = document.getElementById('screen');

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
  if (file) fileBytes(file).then(bytes => games.uploadSave(safeName(file.name), bytes)).catch(fail);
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

(async () => {
  const asked = new URLSearchParams(location.search).get('game');
  const [name, bytes] = await fetchGame(asked || 'demo.sna');
  await games.start(name, bytes);
  screenElement.focus();
})().catch(fail);
