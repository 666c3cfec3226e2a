import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { fetchUpdateManifest, normalizeUpdateManifest } from './update_manifest';

const FEED = 'https://releases.example.test/desktop-releases/latest.json';

describe('normalizeUpdateManifest', () => {
  it.each([
    { label: 'a plain release', manifest: { version: ' 0.1.2 ', notes: 'n', pub_date: 'd' }, current: '0.1.1', want: { latestVersion: '0.1.2', notes: 'n', pubDate: 'd', minSupportedVersion: '', force: false } },
    { label: '"force": "false" forces (a non-empty text)', manifest: { version: '0.1.2', force: 'false' }, current: '0.1.1', want: { force: true } },
    { label: '"force": 0 does not force', manifest: { version: '0.1.2', force: 0 }, current: '0.1.1', want: { force: false } },
    { label: '"force": "" does not force', manifest: { force: '' }, current: '0.1.1', want: { force: false } },
    { label: 'force_update', manifest: { force_update: true }, current: '0.1.1', want: { force: true } },
    { label: 'forceUpdate as a number', manifest: { forceUpdate: 2 }, current: '0.1.1', want: { force: true } },
    { label: 'below the minimum forces without a flag', manifest: { version: '0.2.1', min_supported_version: '0.2.0' }, current: '0.1.1', want: { force: true, minSupportedVersion: '0.2.0' } },
    { label: 'an empty minimum does not force', manifest: { version: '0.2.1', min_supported_version: '' }, current: '0.1.1', want: { force: false, minSupportedVersion: '' } },
    { label: 'an empty minimum falls back to minSupportedVersion', manifest: { min_supported_version: '', minSupportedVersion: ' 0.2.0 ' }, current: '0.1.1', want: { force: true, minSupportedVersion: '0.2.0' } },
    { label: 'at the minimum is not forced', manifest: { min_supported_version: '0.1.1' }, current: '0.1.1', want: { force: false } },
    { label: 'an unknown running version is not forced by the minimum', manifest: { min_supported_version: '0.2.0' }, current: '', want: { force: false } },
    { label: 'notes that are not text are dropped', manifest: { notes: ['a'], version: 3 }, current: '0.1.1', want: { notes: '', latestVersion: '3' } },
    { label: 'pubDate when pub_date is not text', manifest: { pub_date: 5, pubDate: 'p' }, current: '', want: { pubDate: 'p' } },
    { label: 'pub_date wins when it is text, even empty', manifest: { pub_date: '', pubDate: 'p' }, current: '', want: { pubDate: '' } },
    { label: 'a missing version', manifest: { version: null }, current: '', want: { latestVersion: '' } },
    { label: 'not an object', manifest: 'oops', current: '0.1.1', want: { latestVersion: '', force: false } },
  ])('$label', ({ manifest, current, want }) => {
    expect(normalizeUpdateManifest(manifest, current)).toMatchObject(want);
  });
});

describe('fetchUpdateManifest', () => {
  // The shell's page API names the feed.
  beforeEach(() => {
    vi.stubGlobal('window', { __TESS__: { invoke: vi.fn(), convertFileSrc: String, updateFeedUrl: FEED } });
  });
  afterEach(() => vi.unstubAllGlobals());

  it("asks the shell's feed afresh each time, without the cache", async () => {
    const fetch = vi.fn(async () => new Response(JSON.stringify({ version: '0.1.2' })));
    vi.stubGlobal('fetch', fetch);
    vi.spyOn(Date, 'now').mockReturnValue(1234);
    await expect(fetchUpdateManifest('0.1.1')).resolves.toMatchObject({ latestVersion: '0.1.2' });
    expect(fetch).toHaveBeenCalledWith(`${FEED}?t=1234`, { cache: 'no-store' });
  });

  it.each([
    { status: 404, want: 'manifest_http_404' },
    { status: 503, want: 'manifest_http_503' },
  ])('a $status answer fails with $want', async ({ status, want }) => {
    vi.stubGlobal('fetch', async () => new Response('{}', { status }));
    await expect(fetchUpdateManifest('0.1.1')).rejects.toThrow(want);
  });

  it('a body that is not JSON fails', async () => {
    vi.stubGlobal('fetch', async () => new Response('<html>'));
    await expect(fetchUpdateManifest('0.1.1')).rejects.toThrow(SyntaxError);
  });
});
