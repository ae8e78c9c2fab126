// The size of a WebAssembly program's parts, by the library that defines each function: the
// program must carry its functions' names (a link with --profiling-funcs), and `symbols` maps
// a name to its library (lines of "library<TAB>name", as bench/web/yardsticks.sh makes them).
// What no library names is emscripten's C and C++ runtime; the data segments are apart.

function reader(bytes) {
  let at = 0;
  const r = {
    get at() { return at; },
    set at(v) { at = v; },
    byte: () => bytes[at++],
    u32() {
      let result = 0;
      let shift = 0;
      for (;;) {
        const b = bytes[at++];
        result += (b & 0x7f) * 2 ** shift;
        if ((b & 0x80) === 0) return result;
        shift += 7;
      }
    },
    name() {
      const n = r.u32();
      const s = Buffer.from(bytes.subarray(at, at + n)).toString('utf8');
      at += n;
      return s;
    },
  };
  return r;
}

// The function bodies' sizes by index, the functions' names by index, and the data's size.
function parse(bytes) {
  const r = reader(bytes);
  r.at = 8;
  let imported = 0;
  const bodies = [];
  const names = new Map();
  let dataBytes = 0;
  while (r.at < bytes.length) {
    const id = r.byte();
    const size = r.u32();
    const end = r.at + size;
    if (id === 2) {
      for (let n = r.u32(); n > 0; --n) {
        r.name();
        r.name();
        const kind = r.byte();
        if (kind === 0) {
          r.u32();
          ++imported;
        } else if (kind === 1) {
          r.byte();
          if (r.byte() & 1) r.u32();
          r.u32();
        } else if (kind === 2) {
          if (r.byte() & 1) r.u32();
          r.u32();
        } else {
          r.byte();
          r.byte();
        }
      }
    } else if (id === 10) {
      for (let n = r.u32(); n > 0; --n) {
        const length = r.u32();
        bodies.push(length);
        r.at += length;
      }
    } else if (id === 11) {
      dataBytes += size;
    } else if (id === 0 && r.name() === 'name') {
      while (r.at < end) {
        const sub = r.byte();
        const length = r.u32();
        const subEnd = r.at + length;
        if (sub === 1) for (let n = r.u32(); n > 0; --n) names.set(r.u32(), r.name());
        r.at = subEnd;
      }
    }
    r.at = end;
  }
  return {imported, bodies, names, dataBytes};
}

const LIBRARIES = [
  [/^freetype$/, 'FreeType'], [/^png(16)?$/, 'libpng'], [/^jpeg$/, 'libjpeg-turbo'], [/^gif$/, 'giflib'], [/^z$/, 'zlib'],
  [/^handheld_/, 'the platform (platform/)'], [/^tessarine_game$/, 'the game (app/ board/ picture/ newgame/ screens/)'],
];

// [{name, bytes, functions}], largest first.
export function librarySizes(wasm, symbols) {
  const owner = new Map();
  for (const line of symbols.split('\n')) {
    const [lib, name] = line.split('\t');
    if (!name || owner.has(name)) continue;
    const found = LIBRARIES.find(([re]) => re.test(lib));
    owner.set(name, found ? found[1] : lib);
  }
  const {imported, bodies, names, dataBytes} = parse(wasm);
  const parts = new Map();
  const add = (name, bytes) => {
    const p = parts.get(name) || {name, bytes: 0, functions: 0};
    p.bytes += bytes;
    p.functions += 1;
    parts.set(name, p);
  };
  bodies.forEach((size, i) => {
    const name = names.get(imported + i) || '';
    add(owner.get(name) || (/^asyncify_/.test(name) ? 'Asyncify' : "emscripten's C and C++ runtime"), size);
  });
  if (dataBytes > 0) parts.set('data', {name: 'data (the resources, the tables, the strings)', bytes: dataBytes, functions: 0});
  return [...parts.values()].sort((a, b) => b.bytes - a.bytes);
}
