// Release versions as the feed writes them: dotted numbers, compared part by
// part, with anything after a hyphen (pre-release, build) ignored.

// The leading decimal digits of one part; a part that starts with anything
// else (or is empty) counts as 0.
export function versionNumberPart(part: string | undefined): number {
  const digits = /^\d*/.exec(part || '0')?.[0] ?? '';
  return digits === '' ? 0 : Number.parseInt(digits, 10);
}

function versionParts(version: string | undefined): number[] {
  return (version ?? '').split('-')[0].split('.').map(versionNumberPart);
}

// 1 when a is newer, -1 when older, 0 when they name the same release.
export function compareVersions(a: string | undefined, b: string | undefined): 1 | -1 | 0 {
  const left = versionParts(a);
  const right = versionParts(b);
  const count = Math.max(left.length, right.length, 3);
  for (let index = 0; index < count; index += 1) {
    const x = left[index] ?? 0;
    const y = right[index] ?? 0;
    if (x !== y) return x > y ? 1 : -1;
  }
  return 0;
}
