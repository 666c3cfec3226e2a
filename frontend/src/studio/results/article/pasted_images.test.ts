import { describe, expect, it } from 'vitest';
import { PASTED_PICTURE_MAX_BYTES, PASTED_PICTURES_MAX_BYTES, pastedSource } from './pasted_images';

describe('pasted pictures', () => {
  it('prefer a known web address, and share one size budget among the inlined files', async () => {
    const limits: number[] = [];
    // Each cached file is a 3 MiB picture, refused past the limit it is given.
    const bytes = 3 * 1024 * 1024;
    const read = async (_address: string, maxBytes: number) => {
      limits.push(maxBytes);
      return bytes > maxBytes ? null : `data:image/png;base64,${'A'.repeat((bytes / 3) * 4)}`;
    };
    const source = pastedSource(
      [{ id: 1, status: 'completed', url: 'asset://localhost/a', remoteUrl: 'https://cdn.example/a.png', sourceUrl: 'https://gw.example/a.png' }],
      read,
    );
    expect(await source('asset://localhost/a')).toBe('https://cdn.example/a.png');
    expect(await source('tessellarium://localhost/x.png')).toBeNull();
    const inlined = [];
    for (let file = 0; file < 6; file += 1) inlined.push(Boolean(await source(`asset://localhost/${String(file)}`)));
    expect(inlined).toEqual([true, true, true, true, true, false]);
    expect(limits[0]).toBe(PASTED_PICTURE_MAX_BYTES);
    expect(limits.at(-1)).toBe(PASTED_PICTURES_MAX_BYTES - 5 * bytes);
  });
});
