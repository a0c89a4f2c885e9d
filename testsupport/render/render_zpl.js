// Renders ZPL files to PNG with zpl-renderer-js and reports where the marks are.
//   node render_zpl.js NODE_MODULES WIDTH_MM HEIGHT_MM DPMM in.zpl:out.png ...
// Prints one line per file: "<out.png> x0 y0 x1 y1" (the box around every
// dark pixel, inclusive; "-1 -1 -1 -1" for an empty label).
//   node render_zpl.js NODE_MODULES --serve
// Renders each job its standard input names, one a line, its fields
// separated by tabs: WIDTH_MM, HEIGHT_MM, DPMM, in.zpl, out.png and, when a
// sixth is given, "x0 y0 x1 y1", the box of the picture (inclusive) whose
// dark pixels alone count; answers each with one line, "rendered <out.png>
// x0 y0 x1 y1" or "failed <why>", and ends at the end of its input.  The renderer's start (its modules and
// its WebAssembly) costs some 2 s of processor time, a label a tenth of
// that: a test program keeps one renderer for all its labels
// (testsupport/render_helpers.h).
'use strict';
const fs = require('fs');
const path = require('path');
const zlib = require('zlib');

const [modules, widthMm, heightMm, dpmm, ...jobs] = process.argv.slice(2);
let renderer;
try {
  renderer = require(path.join(modules, 'zpl-renderer-js'));
} catch (e) {
  console.error(`zpl-renderer-js cannot be loaded from ${modules}: ${e.message}`);
  process.exit(2);
}

// Decodes an 8-bit PNG (grey, grey+alpha, RGB or RGBA) into its first channel.
function decodePng(buf) {
  let pos = 8, width = 0, height = 0, colorType = 0, depth = 0;
  const idat = [];
  while (pos < buf.length) {
    const len = buf.readUInt32BE(pos);
    const type = buf.toString('latin1', pos + 4, pos + 8);
    const data = buf.subarray(pos + 8, pos + 8 + len);
    if (type === 'IHDR') {
      width = data.readUInt32BE(0);
      height = data.readUInt32BE(4);
      depth = data[8];
      colorType = data[9];
      if (data[12] !== 0) throw new Error('interlaced PNG');
    } else if (type === 'IDAT') {
      idat.push(data);
    } else if (type === 'IEND') {
      break;
    }
    pos += 12 + len;
  }
  const channels = { 0: 1, 2: 3, 4: 2, 6: 4 }[colorType];
  if (depth !== 8 || !channels) throw new Error(`unsupported PNG: depth ${depth}, colour type ${colorType}`);
  const raw = zlib.inflateSync(Buffer.concat(idat));
  const stride = width * channels;
  const out = Buffer.alloc(width * height);
  let prev = Buffer.alloc(stride);
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (stride + 1)];
    const line = Buffer.from(raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1)));
    for (let i = 0; i < stride; i++) {
      const a = i >= channels ? line[i - channels] : 0;
      const b = prev[i];
      const c = i >= channels ? prev[i - channels] : 0;
      let v = line[i];
      switch (filter) {
        case 0: break;
        case 1: v += a; break;
        case 2: v += b; break;
        case 3: v += (a + b) >> 1; break;
        case 4: {
          const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
          v += pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
          break;
        }
        default: throw new Error(`bad PNG filter ${filter}`);
      }
      line[i] = v & 255;
    }
    for (let x = 0; x < width; x++) out[y * width + x] = line[x * channels];
    prev = line;
  }
  return { width, height, pixels: out };
}

// The box around the dark pixels of img, or of those inside `within`
// ([x0, y0, x1, y1], inclusive) when it is given.
function darkBox(img, within) {
  const [fromX, fromY, toX, toY] = within || [0, 0, img.width - 1, img.height - 1];
  let x0 = -1, y0 = -1, x1 = -1, y1 = -1;
  for (let y = Math.max(0, fromY); y <= Math.min(img.height - 1, toY); y++) {
    for (let x = Math.max(0, fromX); x <= Math.min(img.width - 1, toX); x++) {
      if (img.pixels[y * img.width + x] >= 128) continue;
      if (x0 < 0 || x < x0) x0 = x;
      if (x > x1) x1 = x;
      if (y0 < 0) y0 = y;
      y1 = y;
    }
  }
  return [x0, y0, x1, y1];
}

async function serve(api) {
  const lines = require('readline').createInterface({ input: process.stdin, terminal: false });
  for await (const line of lines) {
    const [width, height, dots, input, output, region] = line.split('\t');
    try {
      const within = region ? region.split(' ').map(Number) : undefined;
      if (within && (within.length !== 4 || within.some(Number.isNaN))) throw new Error(`bad region "${region}"`);
      const zpl = fs.readFileSync(input, 'latin1');
      const png = Buffer.from(await api.zplToBase64Async(zpl, Number(width), Number(height), Number(dots)), 'base64');
      fs.writeFileSync(output, png);
      process.stdout.write(`rendered ${output} ${darkBox(decodePng(png), within).join(' ')}\n`);
    } catch (e) {
      process.stdout.write(`failed ${String(e && e.stack ? e.stack : e).replace(/\s+/g, ' ')}\n`);
    }
  }
}

(async () => {
  const { api } = await renderer.ready;
  if (widthMm === '--serve') {
    await serve(api);
    process.exit(0);
  }
  for (const job of jobs) {
    const [input, output] = job.split(':');
    const zpl = fs.readFileSync(input, 'latin1');
    const png = Buffer.from(await api.zplToBase64Async(zpl, Number(widthMm), Number(heightMm), Number(dpmm)), 'base64');
    fs.writeFileSync(output, png);
    console.log(`${output} ${darkBox(decodePng(png)).join(' ')}`);
  }
  process.exit(0);
})().catch((e) => {
  console.error(`rendering failed: ${e && e.stack ? e.stack : e}`);
  process.exit(1);
});
