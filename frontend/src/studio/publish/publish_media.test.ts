import { describe, expect, it } from 'vitest';
import { guessPublishMimeType, isHttpUrl, publishFileName, replaceDeep } from './publish_media';

describe('publish file names and media types', () => {
  it.each([
    { item: { path: '/cache/Shot.JPEG?x=1' }, name: 'Shot.JPEG', type: 'image/jpeg' },
    { item: { url: 'https://a.example/v/clip.m4v' }, name: 'clip.m4v', type: 'video/mp4' },
    { item: { id: '7', path: '/cache/video-tools/merged' }, name: 'tessellarium-publish-7.octet-stream', type: 'application/octet-stream' },
    { item: { path: '/cache/x.jpg/' }, name: 'x.jpg', type: 'application/octet-stream' },
    { item: { url: 'asset://localhost/%2Fa.mov' }, name: '%2Fa.mov', type: 'video/quicktime' },
    { item: {}, name: 'tessellarium-publish-3.octet-stream', type: 'application/octet-stream' },
  ])('$item', ({ item, name, type }) => {
    expect(publishFileName(item, 3)).toBe(name);
    expect(guessPublishMimeType(item)).toBe(type);
  });
});

describe('replaceDeep and isHttpUrl', () => {
  it('replaces in every text, in order, literally, keeping keys and other values', () => {
    const map = new Map([['/a.png', 'https://r/a$&.png'], ['', 'x'], ['same', 'same'], ['https://r/a', 'https://s/a']]);
    expect(replaceDeep({ '/a.png': ['see /a.png', 3, null, { deep: '/a.png/a.png' }], same: true }, map)).toEqual({
      '/a.png': ['see https://s/a$&.png', 3, null, { deep: 'https://s/a$&.pnghttps://s/a$&.png' }],
      same: true,
    });
  });

  it.each([
    { value: ' HTTPS://a.example', want: true },
    { value: 'http://127.0.0.1/x', want: true },
    { value: 'asset://localhost/x', want: false },
    { value: 'ftp://a.example', want: false },
    { value: 5, want: false },
  ])('$value', ({ value, want }) => {
    expect(isHttpUrl(value)).toBe(want);
  });
});
