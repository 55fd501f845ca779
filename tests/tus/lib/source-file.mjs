// Test files of any size whose every MiB differs, so that a block stored at
// the wrong offset, twice or not at all changes the digest.
import crypto from 'node:crypto';
import fs from 'node:fs';

const MIB = 1 << 20;

export function parseSize(text) {
  const match = /^(\d+)\s*(B|KiB|MiB|GiB)?$/i.exec(String(text).trim());
  if (!match) throw new Error(`not a size: ${text}`);
  const unit = { b: 1, kib: 1 << 10, mib: MIB, gib: 1 << 30 }[(match[2] || 'B').toLowerCase()];
  return Number(match[1]) * unit;
}

export function writeSourceFile(file, size) {
  const fd = fs.openSync(file, 'w');
  try {
    const block = crypto.randomBytes(MIB);
    for (let at = 0, n = 0; at < size; at += MIB, n++) {
      block.writeUInt32BE(n, 0);  // each block unique even if the generator repeated
      fs.writeSync(fd, block, 0, Math.min(MIB, size - at));
    }
  } finally {
    fs.closeSync(fd);
  }
}

export async function sha256(file) {
  const hash = crypto.createHash('sha256');
  for await (const chunk of fs.createReadStream(file, { highWaterMark: 4 * MIB })) hash.update(chunk);
  return hash.digest('hex');
}
