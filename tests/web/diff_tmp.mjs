import { readFileSync } from 'node:fs';
import { decodePng } from './png.mjs';
const [a, b] = process.argv.slice(2).map(f => decodePng(readFileSync(f)));
const k = b.width / 640;
let box = [1e9,1e9,-1,-1];
const rows = {};
for (let y = 0; y < 480; y++) for (let x = 0; x < 640; x++) {
  const pa = a.data.readUIntBE((y*640+x)*4, 3), pb = b.data.readUIntBE(((y*k)*b.width + x*k)*4, 3);
  if (pa !== pb) { box = [Math.min(box[0],x),Math.min(box[1],y),Math.max(box[2],x),Math.max(box[3],y)]; }
}
console.log('box', box);
for (let y = box[1]; y <= box[3]; y++) { let s = ''; for (let x = box[0]; x <= box[2]; x++) { const pa = a.data.readUIntBE((y*640+x)*4, 3), pb = b.data.readUIntBE(((y*k)*b.width + x*k)*4, 3); s += pa === pb ? '.' : (pa === 0 ? 'n' : pa === 0xffffff ? 'N' : 'x') ; } console.log(s); }
