// The web page in a real headless Chromium: the demo played by key events and
// compared with its plain transcript, a layout A game's letters and colours,
// the pause, the menu, the debugger, snapshots and tapes picked or dropped on the page, and saved games kept
// across a reload. Any console error, page error or failed request fails the
// test it happens in.
//
//   node tests/web/page.test.mjs --site build-web --builder build/korvel-build --work DIR [--chromium PATH]
import { createRequire } from 'node:module';
import { spawn, execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(here, '../..');
const require = createRequire(path.join(root, 'web/package.json'));
const puppeteer = require('puppeteer-core');

const options = Object.fromEntries(
  process.argv.slice(2).reduce((pairs, arg, i, all) => (arg.startsWith('--') ? [...pairs, [arg.slice(2), all[i + 1]]] : pairs), []));
const work = path.resolve(options.work);
const site = path.join(work, 'site');
const chromium = options.chromium || '/usr/lib/chromium/chromium-headless-shell';
const DEMO_CURSOR = '_';  // the demo's input cursor, its system message 34
const WAIT_MS = 15000;

// ---------------------------------------------------------------------------
// The site: the web build and the test games, served by Python's http.server.
// ---------------------------------------------------------------------------

function buildSite() {
  fs.rmSync(work, { recursive: true, force: true });
  fs.mkdirSync(path.join(site, 'games'), { recursive: true });
  for (const name of fs.readdirSync(options.site)) {
    const from = path.join(options.site, name);
    if (fs.statSync(from).isFile()) fs.copyFileSync(from, path.join(site, name));
  }
  const build = (source, out) => execFileSync(path.resolve(options.builder), [source, '-o', out]);
  for (const form of ['sna', 'sp', 'z80', 'tap', 'tzx']) build(path.join(here, 'colours.adv'), path.join(site, `games/colours.${form}`));
  build(path.join(here, 'pause.adv'), path.join(site, 'games/pause.sna'));
  build(path.join(here, 'screen.adv'), path.join(site, 'games/screen.sna'));
  build(path.join(root, 'tests/transcripts/debugger-stepping/game.adv'), path.join(site, 'games/debugger.sna'));
  for (const form of ['sna', 'tap']) build(path.join(root, 'tests/transcripts/memory-pages/game.adv'), path.join(site, `games/pages.${form}`));
}

function startServer() {
  return new Promise((resolve, reject) => {
    const server = spawn('python3', ['-u', '-m', 'http.server', '0', '--bind', '127.0.0.1', '--directory', site],
                         { stdio: ['ignore', 'pipe', 'pipe'] });
    server.stdout.on('data', data => {
      const port = /port (\d+)/.exec(String(data));
      if (port) resolve({ server, origin: `http://127.0.0.1:${port[1]}` });
    });
    server.on('exit', code => reject(new Error(`http.server ended (${code})`)));
  });
}

// ---------------------------------------------------------------------------
// The browser and what each test may use.
// ---------------------------------------------------------------------------

function chromiumHome() {
  const home = path.join(work, 'home');
  fs.mkdirSync(home, { recursive: true });
  return home;
}

async function launch(profile) {
  const args = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
                '--disable-component-update', '--disable-sync'];
  // Chromium's sandbox refuses to start as root; anyone else keeps it.
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  return puppeteer.launch({
    executablePath: chromium,
    headless: 'shell',
    args,
    userDataDir: profile,
    env: { ...process.env, HOME: chromiumHome() },
  });
}

// Every console error, page error, failed request and error status of the page.
function watchProblems(page, problems) {
  page.on('console', message => { if (message.type() === 'error') problems.push(`console: ${message.text()}`); });
  page.on('pageerror', error => problems.push(`page error: ${error.message}`));
  page.on('requestfailed', request => problems.push(`request failed: ${request.url()} ${request.failure()?.errorText}`));
  page.on('response', response => { if (response.status() >= 400) problems.push(`HTTP ${response.status()}: ${response.url()}`); });
}

const state = page => page.evaluate(() => ({ state: document.body.dataset.state, waits: Number(document.body.dataset.waits || 0) }));

// Waits until the game asks for a key again after `since` waits.
async function waitForGame(page, since = 0) {
  await page.waitForFunction(since => document.body.dataset.state === 'waiting' && Number(document.body.dataset.waits) > since,
                             { timeout: WAIT_MS }, since);
}

const screenRows = page => page.$$eval('#screen .row', rows => rows.map(row => row.textContent.trimEnd()));
const statusText = page => page.$eval('#status', element => element.textContent);

// One key as the keyboard sends it, through the browser's own input pipeline.
async function pressCharacter(page, session, ch) {
  if (ch === ' ' || /^[A-Za-z0-9,.]$/.test(ch)) return page.keyboard.press(ch);
  await session.send('Input.dispatchKeyEvent', { type: 'keyDown', key: ch, text: ch, unmodifiedText: ch });
  await session.send('Input.dispatchKeyEvent', { type: 'keyUp', key: ch });
}

// Types a line and Enter, and waits for the game to ask again.
async function typeLine(page, session, line) {
  for (const ch of line) await pressCharacter(page, session, ch);
  const before = (await state(page)).waits;
  await page.keyboard.press('Enter');
  try {
    await waitForGame(page, before);
  } catch (error) {
    throw new Error(`after typing ${JSON.stringify(line)}: ${error.message}\n${(await screenRows(page)).join('\n')}`);
  }
}

// The page on the screen asked for: the tests of the game's text read the
// 80-column text screen, where the rows are the plain transcript's lines;
// those of the Spectrum's screen leave the page's own choice, which is it.
async function openPage(browser, origin, query = '', { screen = 'text', viewport = null } = {}) {
  const page = await browser.newPage();
  const problems = [];
  watchProblems(page, problems);
  if (viewport) await page.setViewport(viewport);
  if (screen === 'text') {
    await page.evaluateOnNewDocument(() => {
      if (!localStorage.getItem('korvel.settings')) localStorage.setItem('korvel.settings', JSON.stringify({ screen: 'text' }));
    });
  }
  const session = await page.createCDPSession();
  await page.goto(`${origin}/${query}`);
  await waitForGame(page);
  return { page, session, problems };
}

// Clicks the button and returns the bytes of the file it downloads as name.
async function downloaded(browser, page, button, name) {
  const folder = fs.mkdtempSync(path.join(work, 'downloads-'));
  const session = await browser.target().createCDPSession();
  await session.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: folder });
  await page.click(button);
  const file = path.join(folder, name);
  for (let i = 0; i < 100 && !fs.existsSync(file); i++) await new Promise(resolve => setTimeout(resolve, 50));
  check(fs.existsSync(file), `${button} downloaded no ${name}: ${fs.readdirSync(folder).join(' ')}`);
  return fs.readFileSync(file);
}

function check(condition, message) {
  if (!condition) throw new Error(message);
}

function checkRows(got, expected, what) {
  for (let i = 0; i < Math.max(got.length, expected.length); i++) {
    if (got[i] !== expected[i]) {
      throw new Error(`${what}: row ${i} is ${JSON.stringify(got[i])}, expected ${JSON.stringify(expected[i])}\n` +
                      `screen:\n${got.join('\n')}`);
    }
  }
}

// ---------------------------------------------------------------------------
// The tests
// ---------------------------------------------------------------------------

// Before each line of the walkthrough is typed, the screen shows the plain
// transcript up to that line's prompt, its last 25 rows once it has scrolled.
async function demoWalkthroughMatchesTheTranscript({ browser, origin }) {
  const caseDir = path.join(root, 'tests/transcripts/demo-walkthrough');
  const lines = fs.readFileSync(path.join(caseDir, 'input.txt'), 'utf8').split('\n').filter(line => line !== '');
  const transcript = fs.readFileSync(path.join(caseDir, 'expected.txt'), 'utf8').replace(/\n$/, '').split('\n');
  const prompts = transcript.map((line, i) => (line.startsWith('>') ? i : -1)).filter(i => i >= 0);
  check(prompts.length === lines.length, `the transcript has ${prompts.length} typed lines, the input ${lines.length}`);

  const { page, session, problems } = await openPage(browser, origin);
  for (let k = 0; k < lines.length; k++) {
    const shown = transcript.slice(0, prompts[k]).concat(['>' + DEMO_CURSOR]);
    const rows = await screenRows(page);
    // A cleared screen (the description after a SAVE) starts at the top again.
    let used = rows.length;
    while (used > 0 && rows[used - 1] === '') used--;
    check(used >= 2, `the screen is empty before typing ${JSON.stringify(lines[k])}`);
    checkRows(rows.slice(0, used), shown.slice(-used), `before typing ${JSON.stringify(lines[k])}`);
    if (k === lines.length - 1) break;
    await typeLine(page, session, lines[k]);
  }
  // The last line ends the game: the page says so.
  for (const ch of lines[lines.length - 1]) await pressCharacter(page, session, ch);
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => document.body.dataset.state === 'ended', { timeout: WAIT_MS });
  check((await statusText(page)).includes('La partida ha terminado'), `the status says ${await statusText(page)}`);
  // The live region has read out, and the transcript holds, the plain text exactly.
  const plain = fs.readFileSync(path.join(caseDir, 'expected.txt'), 'utf8');
  const announced = await page.$eval('#announcer', element => element.textContent);
  check(announced === plain, `the live region read out:\n${announced}`);
  const file = await downloaded(browser, page, '#transcript-download', 'demo.txt');
  check(file.toString('utf8') === plain, `the downloaded transcript is:\n${file}`);
  return problems;
}

// The line editor's keys as the keyboard sends them: Home, Delete, End,
// Backspace, Up for the last line, Escape to clear; Ctrl-C is left to the
// browser (copying) and types nothing.
async function editingKeysWork({ browser, origin }) {
  const { page, session, problems } = await openPage(browser, origin);
  const inputRow = async () => (await screenRows(page)).filter(row => row.startsWith('>')).pop();
  const press = async (...keys) => {
    for (const key of keys) {
      const before = (await state(page)).waits;
      if (key.length === 1) await pressCharacter(page, session, key);
      else if (key === 'Control+c') {
        await page.keyboard.down('Control');
        await page.keyboard.press('c');
        await page.keyboard.up('Control');
        continue;  // nothing reaches the game, so it does not wait again
      } else await page.keyboard.press(key);
      await waitForGame(page, before);
    }
  };
  await press('a', 'x', 'e', 'Home', 'Delete', 'End', 'Backspace');
  check(await inputRow() === '>X_', `after Home, Delete, End and Backspace the line is ${await inputRow()}`);
  await press('Backspace', 'n', 'Control+c');
  check(await inputRow() === '>N_', `after Ctrl-C the line is ${await inputRow()}`);
  await press('Enter');
  await checkLastPlace(page, 'Estás en un jardín descuidado', 'the edited line');
  await press('ArrowUp');
  check(await inputRow() === '>N_', `Up recalls ${await inputRow()}`);
  await press('Escape');
  check(await inputRow() === '>_', `Escape leaves ${await inputRow()}`);
  return problems;
}

// korvel's own \undo takes back a typed line, as in the terminal.
async function undoTakesBackALine({ browser, origin }) {
  const { page, session, problems } = await openPage(browser, origin);
  const after = async typed => {
    const rows = await screenRows(page);
    return rows.slice(rows.lastIndexOf(typed) + 1);
  };
  await typeLine(page, session, 'n');
  await typeLine(page, session, 'coge la bolsa');
  check((await after('>COGE LA BOLSA'))[0] === 'Ahora tengo una bolsa de tela.', 'the bag was not taken');
  await typeLine(page, session, '\\undo');
  const undone = await after('>\\UNDO');
  check(undone[0].startsWith('Estás en un jardín descuidado') && undone.includes('Puedo ver una bolsa de tela.'),
        `\\undo did not put the bag back:\n${undone.join('\n')}`);
  await typeLine(page, session, 'i');
  check((await after('>I')).slice(0, 2).join('|') === 'Llevo:|Nada.', 'the bag is still carried after \\undo');
  await typeLine(page, session, '\\u');
  await typeLine(page, session, '\\u');
  await checkLastPlace(page, 'Estás en un camino de tierra', 'two more \\u');
  return problems;
}

// A turn of 40 lines stops when its first line reaches the top row: the
// adventure's message 32 on the bottom row until a key is pressed.
async function fullScreenPauses({ browser, origin }) {
  const { page, session, problems } = await openPage(browser, origin, '?game=games/pause.sna');
  await typeLine(page, session, 'largo');
  const paused = await screenRows(page);
  const story = n => Array.from({ length: n }, (_, i) => `Línea ${i + 1} del relato largo.`);
  checkRows(paused, story(24).concat(['Pulsa una tecla para seguir.']), 'at the pause');
  const before = (await state(page)).waits;
  await page.keyboard.press('Space');
  await waitForGame(page, before);
  const rows = await screenRows(page);
  checkRows(rows.slice(-2), ['Línea 40 del relato largo.', '>'], 'after the key');
  check(!rows.includes('Pulsa una tecla para seguir.'), 'the pause prompt stayed on the screen');
  return problems;
}

// The letters as layout A shows them, or as stored with ?layout=none; the colours.
async function layoutALettersAndColours({ browser, origin }) {
  const { page, session, problems } = await openPage(browser, origin, '?game=games/colours.sna');
  await typeLine(page, session, 'mira');
  const rows = await screenRows(page);
  checkRows(rows.slice(0, 4), ['¡Qué frío hace aquí, señor! ¿Dónde está el camión?', '>MIRA',
                               'Un farol rojo y una hoja verde.', '>'], 'the layout A game');
  const colourOf = text => page.evaluate(text => {
    const span = [...document.querySelectorAll('#screen span')].find(element => element.textContent.includes(text));
    if (!span) return null;
    const style = getComputedStyle(span);
    return [style.color, style.backgroundColor];
  }, text);
  const { page: symbols, problems: moreProblems } = await openPage(browser, origin, '?game=games/colours.sna&layout=none');
  check((await screenRows(symbols))[0] === '[Qu# fr$o hace aqu$, se|or! ]D%nde est@ el cami%n?',
        `?layout=none did not show the stored symbols: ${(await screenRows(symbols))[0]}`);
  const yellowOnBlue = ['rgb(215, 215, 0)', 'rgb(0, 0, 215)'];
  const cases = [['¡Qué frío', yellowOnBlue], ['farol', ['rgb(215, 0, 0)', 'rgb(0, 0, 215)']],
                 ['hoja', ['rgb(0, 0, 0)', 'rgb(0, 215, 0)']], [' verde.', yellowOnBlue]];
  for (const [text, colours] of cases) {
    const got = await colourOf(text);
    check(JSON.stringify(got) === JSON.stringify(colours), `"${text}" is in ${JSON.stringify(got)}, expected ${JSON.stringify(colours)}`);
  }
  return problems.concat(moreProblems);
}

async function menuIsAFramedBox({ browser, origin }) {
  const { page, session, problems } = await openPage(browser, origin, '?game=games/colours.sna');
  for (const ch of 'menu') await pressCharacter(page, session, ch);
  let before = (await state(page)).waits;
  await page.keyboard.press('Enter');
  await waitForGame(page, before);
  const framed = (await screenRows(page)).filter(row => /[┌│└]/.test(row)).map(row => row.trim());
  // Eight letters of the longest option and eight columns more, the frame's included.
  checkRows(framed, ['┌──────────────┐', '│ >  Opción 1  │', '│    Opción 2  │', '│    Opción 3  │',
                     '│    Opción 4  │', '└──────────────┘'], 'the open menu');
  before = (await state(page)).waits;
  await page.keyboard.press('ArrowDown');
  await waitForGame(page, before);
  check((await screenRows(page)).some(row => row.includes('│ >  Opción 2  │')), 'Down did not move the marker');
  before = (await state(page)).waits;
  await page.keyboard.press('Enter');
  await waitForGame(page, before);
  check(!(await screenRows(page)).some(row => /[┌│└]/.test(row)), 'the menu stayed on the screen after Enter');
  return problems;
}

async function debuggerLinesAreEchoed({ browser, origin }) {
  const { page, session, problems } = await openPage(browser, origin, '?game=games/debugger.sna&debug');
  const rows = await screenRows(page);
  check(rows.some(row => row.trim() === 'PROC  1'), `no table banner on the screen:\n${rows.join('\n')}`);
  await typeLine(page, session, '38');
  const after = await screenRows(page);
  check(after.some(row => row.endsWith('F 34=0    > 38')), `the typed command is not echoed:\n${after.join('\n')}`);
  check(after.some(row => row.includes('PLUS    100     5       F 38=0    >')), `flag 38 is not watched:\n${after.join('\n')}`);
  return problems;
}

// A real drag and drop of a tape from the disk onto the page.
async function droppedTapeIsPlayed({ browser, origin }) {
  const { page, session, problems } = await openPage(browser, origin);
  const file = path.join(site, 'games/colours.tzx');
  const before = (await state(page)).waits;
  for (const type of ['dragEnter', 'dragOver', 'drop']) {
    await session.send('Input.dispatchDragEvent',
                       { type, x: 100, y: 100, data: { items: [], files: [file], dragOperationsMask: 1 } });
  }
  await waitForGame(page, before);
  check((await screenRows(page))[0] === '¡Qué frío hace aquí, señor! ¿Dónde está el camión?', 'the dropped tape is not played');
  check((await statusText(page)).includes('colours.tzx'), 'the status does not name the dropped tape');
  return problems;
}

// A 128K game, from its SNA and its tape: the texts of its memory pages are
// shown, and a walk leads from page to page.
async function gameInMemoryPagesIsPlayed({ browser, origin }) {
  const problems = [];
  for (const name of ['pages.sna', 'pages.tap']) {
    const { page, session, problems: found } = await openPage(browser, origin, `?game=games/${name}`);
    problems.push(...found);
    check((await screenRows(page))[0] === 'Vestibulo (pagina 0).', `${name} does not start in the hall`);
    await typeLine(page, session, 'lee');
    await typeLine(page, session, 'n');
    await typeLine(page, session, 'n');
    const rows = await screenRows(page);
    check(rows.includes('Mensaje 4, en la pagina 4.'), `${name}: message 4 of page 4 is not shown:\n${rows.join('\n')}`);
    check(rows.includes('Biblioteca (pagina 1).') && rows.includes('Veo un libro.'),
          `${name}: location 2 of page 1 is not shown:\n${rows.join('\n')}`);
    await page.close();
  }
  return problems;
}

// The file picker: a file that is no game is refused with korvel's own
// message, which the player closes, and the game before it goes on;
// snapshots of each form and a tape are played.
async function pickedGameIsPlayedOrRefused({ browser, origin }) {
  const { page, session, problems } = await openPage(browser, origin);
  await typeLine(page, session, 'n');
  const junk = path.join(work, 'junk.sna');
  fs.writeFileSync(junk, Buffer.alloc(100, 0x41));
  const picker = await page.$('#game-file');
  await picker.uploadFile(junk);
  await page.waitForFunction(() => !document.getElementById('message').hidden, { timeout: WAIT_MS });
  const message = await page.$eval('#message-text', element => element.textContent);
  check(message.startsWith('junk.sna: Formato de fichero no reconocido.'), `the message says ${message}`);
  check((await statusText(page)) === 'Jugando: demo.sna', `the status says ${await statusText(page)}`);
  await checkLastPlace(page, 'Estás en un jardín descuidado', 'after the refused file');
  await page.click('#message-close');
  check(await page.$eval('#message', element => element.hidden), 'the message stays open after Cerrar');
  await typeLine(page, session, 's');  // the demo still plays
  await checkLastPlace(page, 'Estás en un camino de tierra', 'the game after the refused file');
  // A damaged tape is refused with the tape's own reason, not the snapshots' message.
  const tape = fs.readFileSync(path.join(site, 'games', 'colours.tap'));
  const damaged = path.join(work, 'damaged.tap');
  fs.writeFileSync(damaged, tape.subarray(0, tape.length - 100));
  await picker.uploadFile(damaged);
  await page.waitForFunction(() => !document.getElementById('message').hidden, { timeout: WAIT_MS });
  const tapeMessage = await page.$eval('#message-text', element => element.textContent);
  check(tapeMessage.includes('Cinta dañada: '), `the message says ${tapeMessage}`);
  await page.click('#message-close');
  for (const name of ['colours.sna', 'colours.sp', 'colours.z80', 'colours.tap']) {
    const before = (await state(page)).waits;
    await picker.uploadFile(path.join(site, 'games', name));
    await waitForGame(page, before);
    check((await screenRows(page))[0] === '¡Qué frío hace aquí, señor! ¿Dónde está el camión?', `the picked ${name} is not played`);
    check((await statusText(page)).includes(name), `the status does not name ${name}`);
  }
  return problems;
}

// On a touch screen a text field takes the orders, accented letters included;
// with a mouse it is not shown.
async function touchScreenTypesInATextField({ browser, origin }) {
  const { page, problems } = await openPage(browser, origin);
  const fieldShown = () => page.$eval('#touch-form', form => getComputedStyle(form).display !== 'none');
  check(!(await fieldShown()), 'the text field is shown without a touch screen');
  const session = await page.createCDPSession();
  await session.send('Emulation.setTouchEmulationEnabled', { enabled: true, maxTouchPoints: 5 });
  await page.reload();
  await waitForGame(page);
  check(await fieldShown(), 'the text field is not shown on a touch screen');
  await page.tap('#touch-line');
  await page.keyboard.type('n, examina la bolsa y cógela');
  const before = (await state(page)).waits;
  await page.keyboard.press('Enter');
  await waitForGame(page, before);
  const rows = await screenRows(page);
  check(rows.includes('>N, EXAMINA LA BOLSA Y CóGELA') && rows.includes('Ahora tengo una bolsa de tela.'),
        `the line from the text field was not played:\n${rows.join('\n')}`);
  check(await page.$eval('#touch-line', field => field.value === ''), 'the text field keeps the sent line');
  return problems;
}

// Another site's address is refused before any request; so is this site's
// address that redirects to another site, even one that would allow it.
async function otherSitesAreRefused({ browser, origin }) {
  const page = await browser.newPage();
  const problems = [];
  watchProblems(page, problems);
  await page.goto(`${origin}/?game=${encodeURIComponent('http://example.invalid/juego.sna')}`);
  await page.waitForFunction(() => document.body.dataset.state === 'failed', { timeout: WAIT_MS });
  check((await statusText(page)).startsWith('Solo se cargan juegos de este mismo sitio'), `the status says ${await statusText(page)}`);

  const elsewhere = origin.replace('127.0.0.1', 'localhost');  // another origin, served by no one
  const answered = [];
  await page.setRequestInterception(true);
  page.on('request', request => {
    if (request.url() === `${origin}/moved.sna`) {
      request.respond({ status: 302, headers: { Location: `${elsewhere}/juego.sna` } });
    } else if (request.url().startsWith(elsewhere)) {
      answered.push(request.url());
      request.respond({ status: 200, headers: { 'Access-Control-Allow-Origin': '*' },
                        body: fs.readFileSync(path.join(site, 'games/colours.sna')) });
    } else {
      request.continue();
    }
  });
  await page.goto(`${origin}/?game=moved.sna`);
  await page.waitForFunction(() => document.body.dataset.state === 'failed', { timeout: WAIT_MS });
  check((await statusText(page)).includes('solo se cargan juegos de este mismo sitio'), `the status says ${await statusText(page)}`);
  check(answered.length === 0, `the page asked another site: ${answered.join(' ')}`);
  // The browser itself reports the refused redirect.
  return problems.filter(problem => !problem.includes(elsewhere) && !problem.includes('/moved.sna'));
}

// The description last shown on the screen starts with `start`.
async function checkLastPlace(page, start, what) {
  const rows = await screenRows(page);
  const place = rows.filter(row => row.startsWith('Estás en')).pop();
  check(place && place.startsWith(start), `${what}: the last place shown is ${JSON.stringify(place)}\n${rows.join('\n')}`);
}

// SAVE in the browser's storage, a reload, LOAD; then the saved game as a
// download and back as an upload under another name.
async function savedGameSurvivesAReload({ browser, origin }) {
  const { page, session, problems } = await openPage(browser, origin);
  await typeLine(page, session, 'n');
  await typeLine(page, session, 'guarda');
  await typeLine(page, session, 'casa');
  await page.waitForFunction(() => (document.body.dataset.kept || '').split(' ').includes('CASA.sav'), { timeout: WAIT_MS });
  check(await page.$eval('#saves', select => [...select.options].some(o => o.value === 'CASA.sav')), 'CASA.sav is not offered');
  await page.reload();
  await waitForGame(page);
  check((await screenRows(page))[0].startsWith('Estás en un camino de tierra'), 'the reloaded page does not start anew');
  await typeLine(page, session, 'carga');
  await typeLine(page, session, 'casa');
  await checkLastPlace(page, 'Estás en un jardín descuidado', 'LOAD after the reload');

  await page.select('#saves', 'CASA.sav');
  // The download's name carries the game's hash, which files its saved games.
  const hash = await page.evaluate(() => document.body.dataset.game);
  check(/^[0-9a-f]{8}$/.test(hash), `the game's hash is ${hash}`);
  const bytes = await downloaded(browser, page, '#save-download', `CASA.${hash}.sav`);
  const stored = await page.evaluate(hash => [...games.module.FS.readFile(`/saves/${hash}/CASA.sav`)], hash);
  check(bytes.length === 512 && Buffer.from(stored).equals(bytes), `the download has ${bytes.length} bytes, not the saved game's`);

  // Saved under the name LOAD finds for "otra", whatever the file's case.
  const upload = path.join(work, 'otra.sav');
  fs.writeFileSync(upload, bytes);
  const picker = await page.$('#save-upload');
  await picker.uploadFile(upload);
  await page.waitForFunction(() => document.getElementById('status').textContent.startsWith('Partida subida: OTRA.sav'),
                             { timeout: WAIT_MS });
  await typeLine(page, session, 's');  // back to the gate, so that only a load brings the garden back
  await checkLastPlace(page, 'Estás en un camino de tierra', 'going south');
  await typeLine(page, session, 'carga');
  await typeLine(page, session, 'otra');
  await checkLastPlace(page, 'Estás en un jardín descuidado', 'LOAD of the uploaded game');
  return problems;
}

// ---------------------------------------------------------------------------
// The Spectrum's screen
// ---------------------------------------------------------------------------

// The Spectrum's colours as the page must show them: ink or paper, BRIGHT or not.
const SPECTRUM = {
  blue: [0, 0, 0xd7], red: [0xd7, 0, 0], green: [0, 0xd7, 0], yellow: [0xd7, 0xd7, 0], white: [0xd7, 0xd7, 0xd7],
  brightBlue: [0, 0, 0xff], brightRed: [0xff, 0, 0], brightGreen: [0, 0xff, 0],
};

// The fixture's own glyphs, from its source: code -> eight bytes.
function fixtureGlyphs(source) {
  const glyphs = new Map();
  const lines = fs.readFileSync(source, 'utf8').split('\n');
  const section = name => {
    const start = lines.indexOf(name) + 1;
    const end = lines.findIndex((line, i) => i >= start && line.startsWith('/'));
    return lines.slice(start, end < 0 ? undefined : end).filter(line => line.trim() && !line.startsWith(';'));
  };
  const set = Buffer.from(section('/CHR')[0], 'hex');
  for (let code = 32; code < 128; code++) glyphs.set(code, [...set.subarray((code - 32) * 8, (code - 31) * 8)]);
  for (const line of section('/UDG')) {
    const [code, ...rows] = line.trim().split(/\s+/).map(Number);
    glyphs.set(code, rows);
  }
  return glyphs;
}

// The Spectrum's own glyph of an ASCII code, from Debian's opense-basic ROM.
function romGlyph(code) {
  const rom = fs.readFileSync('/usr/share/spectrum-roms/opense.rom');
  return [...rom.subarray(0x3d00 + (code - 32) * 8, 0x3d00 + (code - 31) * 8)];
}

// The block graphics as the Spectrum draws them: bit 0 top right, 1 top left, 2 bottom right, 3 bottom left.
function blockGlyph(code) {
  const bits = code - 128;
  const top = (bits & 2 ? 0xf0 : 0) | (bits & 1 ? 0x0f : 0), bottom = (bits & 8 ? 0xf0 : 0) | (bits & 4 ? 0x0f : 0);
  return [top, top, top, top, bottom, bottom, bottom, bottom];
}

// The 64 pixels of a cell of the Spectrum's screen, read from the canvas at
// its own size (the border around the 256 by 192).
function cellPixels(page, row, column) {
  return page.evaluate((row, column) => {
    const canvas = document.getElementById('spectrum');
    const border = (canvas.width - 256) / 2;
    const data = canvas.getContext('2d').getImageData(border + column * 8, border + row * 8, 8, 8).data;
    return Array.from({ length: 64 }, (_, i) => [data[i * 4], data[i * 4 + 1], data[i * 4 + 2]]);
  }, row, column);
}

// The cell shows the glyph in ink on paper, pixel for pixel.
async function checkCell(page, [row, column, glyph, ink, paper, what]) {
  const pixels = await cellPixels(page, row, column);
  for (let i = 0; i < 64; i++) {
    const on = (glyph[i >> 3] >> (7 - (i & 7))) & 1;
    const expected = on ? ink : paper;
    if (pixels[i].join() !== expected.join()) {
      const drawn = Array.from({ length: 8 }, (_, y) => pixels.slice(y * 8, y * 8 + 8).map(p => (p.join() === ink.join() ? '#' : p.join() === paper.join() ? '.' : '?')).join(''));
      throw new Error(`${what} (row ${row}, column ${column}): pixel ${i % 8},${i >> 3} is ${pixels[i]}, expected ${expected}\n` +
                      `drawn:\n${drawn.join('\n')}\nexpected:\n${glyph.map(b => b.toString(2).padStart(8, '0').replace(/0/g, '.').replace(/1/g, '#')).join('\n')}`);
    }
  }
}

// The adventure's own character set and UDGs pixel for pixel, the block
// graphics, BRIGHT, the typed line in the adventure's letters; where the
// adventure has no character set, the Spectrum's own glyphs.
async function spectrumScreenDrawsTheAdventuresGlyphs({ browser, origin }) {
  const { page, session, problems } = await openPage(browser, origin, '?game=games/screen.sna', { screen: 'spectrum' });
  const own = fixtureGlyphs(path.join(here, 'screen.adv'));
  const { white, blue, red, yellow, brightBlue, brightRed, brightGreen } = SPECTRUM;
  const cases = [
    [0, 0, own.get(65), white, blue, 'A in the adventure\'s set'],
    [0, 1, own.get(90), white, blue, 'Z in the adventure\'s set'],
    [0, 2, own.get(144), white, blue, 'UDG A'],
    [0, 3, own.get(145), white, blue, 'UDG B'],
    [0, 4, blockGlyph(129), white, blue, 'block graphic 129'],
    [0, 5, blockGlyph(143), white, blue, 'block graphic 143'],
    [0, 6, own.get(66), brightGreen, brightBlue, 'a BRIGHT green B'],
    [0, 7, Array(8).fill(0), white, blue, 'a cell the text did not reach, in the paper of the clear'],
  ];
  for (const cell of cases) await checkCell(page, cell);
  await typeLine(page, session, 'mira');
  const answer = [
    [1, 0, own.get(62), white, blue, 'the prompt'],
    [1, 1, own.get(77), white, blue, 'the typed M'],
    [2, 0, own.get(82), brightRed, brightBlue, 'a BRIGHT red R'],
    [2, 4, own.get(32), white, blue, 'a space after BRIGHT 0'],
    [2, 7, own.get(144), white, blue, 'UDG A in a message'],
    [2, 9, blockGlyph(137), yellow, red, 'block graphic 137 in yellow on red'],
    [2, 10, blockGlyph(134), yellow, red, 'block graphic 134 in yellow on red'],
  ];
  for (const cell of answer) await checkCell(page, cell);
  const { page: plain, problems: moreProblems } = await openPage(browser, origin, '?game=games/colours.sna', { screen: 'spectrum' });
  await checkCell(plain, [0, 1, romGlyph(81), yellow, blue, 'Q of a game without a character set']);
  await checkCell(plain, [0, 2, romGlyph(117), yellow, blue, 'u of a game without a character set']);
  return problems.concat(moreProblems);
}

// On a phone's 390 by 844 the whole Spectrum screen is seen without scrolling
// sideways, all 32 columns of it, and the text field below it takes orders.
async function phoneShowsTheWholeScreen({ browser, origin }) {
  const viewport = { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true };
  const { page, problems } = await openPage(browser, origin, '', { screen: 'spectrum', viewport });
  const session = await page.createCDPSession();
  await session.send('Emulation.setTouchEmulationEnabled', { enabled: true, maxTouchPoints: 5 });
  await page.reload();
  await waitForGame(page);
  const seen = await page.evaluate(() => {
    const box = id => document.getElementById(id).getBoundingClientRect().toJSON();
    return { scrollWidth: document.documentElement.scrollWidth, canvas: box('spectrum'), grid: box('screen'), field: box('touch-line'),
             columns: games.screen.columns, rows: games.screen.rows };
  });
  check(seen.scrollWidth <= 390, `the page is ${seen.scrollWidth} px wide`);
  check(seen.columns === 32 && seen.rows === 24, `the screen has ${seen.columns} columns and ${seen.rows} rows`);
  for (const what of ['canvas', 'grid', 'field']) {
    const box = seen[what];
    check(box.left >= 0 && box.right <= 390 && box.top >= 0 && box.bottom <= 844 && box.width > 0,
          `the ${what} is at ${JSON.stringify(box)}`);
  }
  check(seen.canvas.width >= 288 && seen.grid.width >= 256, `the screen is only ${seen.canvas.width} px wide`);
  const rows = await screenRows(page);
  check(rows.length === 24 && rows.every(row => [...row].length <= 32) && rows.some(row => [...row].length >= 28),
        `the rows are not 32 columns wide:\n${rows.join('\n')}`);
  await page.tap('#touch-line');
  await page.keyboard.type('n');
  const before = (await state(page)).waits;
  await page.keyboard.press('Enter');
  await waitForGame(page, before);
  check((await screenRows(page)).some(row => row.startsWith('Estás en un jardín')), 'the text field\'s order was not played');
  return problems;
}

// The switch between the Spectrum's screen and the text screen: the game
// goes on across it, and the choice is kept across a reload.
async function screenSwitchIsKept({ browser, origin }) {
  const { page, session, problems } = await openPage(browser, origin, '', { screen: 'spectrum', viewport: { width: 800, height: 700 } });
  const shown = () => page.evaluate(() => ({
    canvas: getComputedStyle(document.getElementById('spectrum')).display !== 'none',
    columns: games.screen.columns, rows: games.screen.rows, checked: document.getElementById('screen-kind').checked,
  }));
  let now = await shown();
  check(now.canvas && now.columns === 32 && now.rows === 24 && now.checked, `the page starts with ${JSON.stringify(now)}`);
  await typeLine(page, session, 'n');
  await page.$eval('#display', element => element.scrollIntoView());
  await (await page.$('#display')).screenshot({ path: path.join(work, 'spectrum-screen.png') });
  let before = (await state(page)).waits;
  await page.click('#screen-kind');
  await waitForGame(page, before);
  now = await shown();
  check(!now.canvas && now.columns === 80 && now.rows === 25 && !now.checked, `after the switch: ${JSON.stringify(now)}`);
  await typeLine(page, session, 's');
  const wide = (await screenRows(page)).filter(row => row.startsWith('Estás en un camino de tierra')).pop();
  check(wide && [...wide].length > 32, `the text screen's line is ${JSON.stringify(wide)}`);
  await page.reload();
  await waitForGame(page);
  now = await shown();
  check(!now.canvas && now.columns === 80 && !now.checked, `after a reload: ${JSON.stringify(now)}`);
  before = (await state(page)).waits;
  await page.click('#screen-kind');
  await waitForGame(page, before);
  await typeLine(page, session, 'n');
  now = await shown();
  check(now.canvas && now.columns === 32 && now.rows === 24, `after the switch back: ${JSON.stringify(now)}`);
  const rows = await screenRows(page);
  check(rows.every(row => [...row].length <= 32) && rows.some(row => row.startsWith('Estás en un jardín')),
        `the Spectrum screen's rows:\n${rows.join('\n')}`);
  return problems;
}

// The game last opened is opened again after a reload, until the player goes back to the demo.
async function reloadBringsTheGameBack({ browser, origin }) {
  const { page, problems } = await openPage(browser, origin);
  const colours = '¡Qué frío hace aquí, señor! ¿Dónde está el camión?';
  let before = (await state(page)).waits;
  await (await page.$('#game-file')).uploadFile(path.join(site, 'games/colours.z80'));
  await waitForGame(page, before);
  check((await screenRows(page))[0] === colours, 'the picked game is not played');
  await page.reload();
  await waitForGame(page);
  check((await screenRows(page))[0] === colours, `the reload did not bring the game back: ${(await screenRows(page))[0]}`);
  check((await statusText(page)) === 'Jugando: colours.z80', `the status says ${await statusText(page)}`);
  check((await page.title()) === 'colours · korvel', `the title is ${await page.title()}`);
  before = (await state(page)).waits;
  await page.click('#back-to-demo');
  await waitForGame(page, before);
  await checkLastPlace(page, 'Estás en un camino de tierra', 'back to the demo');
  await page.reload();
  await waitForGame(page);
  await checkLastPlace(page, 'Estás en un camino de tierra', 'a reload after going back to the demo');
  check(await page.$eval('#back-to-demo', button => button.hidden), 'the way back to the demo is offered in the demo');
  return problems;
}

// Each game sees only its own saved games; one saved by another game is
// refused, by its name's tie, with a message; the game's own is taken back.
async function savedGamesAreKeptPerGame({ browser, origin }) {
  const { page, session, problems } = await openPage(browser, origin);
  await typeLine(page, session, 'n');
  await typeLine(page, session, 'guarda');
  await typeLine(page, session, 'casa');
  await page.waitForFunction(() => (document.body.dataset.kept || '').split(' ').includes('CASA.sav'), { timeout: WAIT_MS });
  const demo = await page.evaluate(() => document.body.dataset.game);
  await page.select('#saves', 'CASA.sav');
  const bytes = await downloaded(browser, page, '#save-download', `CASA.${demo}.sav`);
  const tied = path.join(work, `CASA.${demo}.sav`);
  fs.writeFileSync(tied, bytes);

  let before = (await state(page)).waits;
  await (await page.$('#game-file')).uploadFile(path.join(site, 'games/colours.sna'));
  await waitForGame(page, before);
  const colours = await page.evaluate(() => document.body.dataset.game);
  check(colours !== demo, 'two games have one hash');
  const offered = () => page.$$eval('#saves option', options => options.map(o => o.value));
  check((await offered()).length === 0, `the other game offers ${await offered()}`);
  await (await page.$('#save-upload')).uploadFile(tied);
  await page.waitForFunction(() => !document.getElementById('message').hidden, { timeout: WAIT_MS });
  const message = await page.$eval('#message-text', element => element.textContent);
  check(message === `CASA.${demo}.sav es una partida guardada de otra aventura: no se carga en esta.`, `the message says ${message}`);
  check((await offered()).length === 0, `the refused save is offered: ${await offered()}`);
  await page.click('#message-close');

  before = (await state(page)).waits;
  await page.click('#back-to-demo');
  await waitForGame(page, before);
  check((await offered()).join() === 'CASA.sav', `the demo offers ${await offered()}`);
  await page.evaluate(hash => games.module.FS.unlink(`/saves/${hash}/CASA.sav`), demo);
  await (await page.$('#save-upload')).uploadFile(tied);
  await page.waitForFunction(() => document.getElementById('status').textContent.startsWith('Partida subida: CASA.sav'),
                             { timeout: WAIT_MS });
  await typeLine(page, session, 's');
  await typeLine(page, session, 'carga');
  await typeLine(page, session, 'casa');
  await checkLastPlace(page, 'Estás en un jardín descuidado', 'LOAD of the game\'s own upload');
  return problems;
}

// The switches of the pause and the colours, as --no-pause and --no-color:
// a long turn runs through without the prompt, and the Spectrum's screen
// draws in white on black; both are kept across a reload.
async function pauseAndColourSwitches({ browser, origin }) {
  const { page: screen, problems } = await openPage(browser, origin, '?game=games/screen.sna', { screen: 'spectrum' });
  const own = fixtureGlyphs(path.join(here, 'screen.adv'));
  await checkCell(screen, [0, 6, own.get(66), SPECTRUM.brightGreen, SPECTRUM.brightBlue, 'a BRIGHT green B']);
  await screen.click('#colour-on');
  await checkCell(screen, [0, 6, own.get(66), SPECTRUM.white, [0, 0, 0], 'the B without colours']);
  const { page, session, problems: moreProblems } = await openPage(browser, origin, '?game=games/pause.sna', { screen: 'spectrum' });
  await page.click('#pause-on');
  await typeLine(page, session, 'largo');
  const rows = await screenRows(page);
  checkRows(rows.slice(-2), ['Línea 40 del relato largo.', '>'], 'a long turn without the pause');
  check(!rows.includes('Pulsa una tecla para seguir.'), 'the pause came although it is off');
  await screen.reload();
  await waitForGame(screen);
  check(!(await screen.$eval('#pause-on', box => box.checked)), 'the pause is on again after a reload');
  await checkCell(screen, [0, 0, own.get(65), SPECTRUM.white, [0, 0, 0], 'the A without colours after a reload']);
  return problems.concat(moreProblems);
}

const tests = [
  ['the demo walkthrough shows the plain transcript', demoWalkthroughMatchesTheTranscript],
  ['the line editor takes its keys from the keyboard', editingKeysWork],
  ['\\undo takes back a typed line', undoTakesBackALine],
  ['a full screen pauses for a key', fullScreenPauses],
  ['a layout A game shows its letters and colours', layoutALettersAndColours],
  ['the menu is a framed box', menuIsAFramedBox],
  ['the debugger echoes its command lines', debuggerLinesAreEchoed],
  ['a tape dropped on the page is played', droppedTapeIsPlayed],
  ['a picked file is played, or refused when it is no game', pickedGameIsPlayedOrRefused],
  ['a 128K game shows the texts of its memory pages', gameInMemoryPagesIsPlayed],
  ['a touch screen types in a text field', touchScreenTypesInATextField],
  ['a game from another site is refused', otherSitesAreRefused],
  ['a saved game survives a reload, downloads and uploads', savedGameSurvivesAReload],
  ['the Spectrum screen draws the adventure\'s own glyphs', spectrumScreenDrawsTheAdventuresGlyphs],
  ['a phone shows the whole Spectrum screen', phoneShowsTheWholeScreen],
  ['the switch to the text screen and back is kept', screenSwitchIsKept],
  ['a reload brings the last game back', reloadBringsTheGameBack],
  ['saved games are kept per game', savedGamesAreKeptPerGame],
  ['the pause and the colours can be switched off', pauseAndColourSwitches],
];
const only = options.only ? new RegExp(options.only) : null;

buildSite();
const { server, origin } = await startServer();
let failed = 0;
try {
  for (const [name, test] of tests.filter(([name]) => !only || only.test(name))) {
    const profile = fs.mkdtempSync(path.join(work, 'profile-'));
    const browser = await launch(profile);
    try {
      const problems = await test({ browser, origin });
      if (problems.length) throw new Error(problems.join('\n'));
      console.log(`ok   ${name}`);
    } catch (error) {
      failed++;
      console.log(`FAIL ${name}\n     ${String(error.message || error).replace(/\n/g, '\n     ')}`);
    } finally {
      await browser.close();
    }
  }
} finally {
  server.kill();
}
// The plain closing line that test runners and CI read: "browser: N passed, N failed".
const ran = only ? tests.filter(([name]) => only.test(name)).length : tests.length;
console.log(`browser: ${ran - failed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);
