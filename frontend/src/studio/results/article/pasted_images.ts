import { cachedFileDataUrl } from '../api';
import type { ResultItem } from '../run_items';

// Where the pictures of a copied article load from once it is pasted into
// another program, which cannot read the window's own asset addresses: the
// picture's web address when one is known, else the cached file itself as a
// data URL within a size budget; a picture past it is left out.

export const PASTED_PICTURE_MAX_BYTES = 4 * 1024 * 1024;
export const PASTED_PICTURES_MAX_BYTES = 16 * 1024 * 1024;

export type PastedSource = (shown: string) => Promise<string | null>;

const WEB = /^https?:\/\//i;
const INLINE = /^data:image\//i;
const CACHED = /^asset:\/\/localhost\//i;

function webAddress(item: ResultItem | undefined): string | undefined {
  return [item?.remoteUrl, item?.sourceUrl].find((address) => address !== undefined && WEB.test(address));
}

export function pastedSource(items: readonly ResultItem[], readDataUrl = cachedFileDataUrl): PastedSource {
  let budget = PASTED_PICTURES_MAX_BYTES;
  return async (shown) => {
    if (WEB.test(shown) || INLINE.test(shown)) return shown;
    const web = webAddress(items.find((item) => item.url === shown));
    if (web) return web;
    if (!CACHED.test(shown)) return null;
    const data = await readDataUrl(shown, Math.min(PASTED_PICTURE_MAX_BYTES, budget)).catch(() => null);
    // Base64 holds three bytes in four characters.
    if (data) budget -= Math.ceil(((data.length - data.indexOf(',') - 1) * 3) / 4);
    return data;
  };
}
