import { describe, expect, it } from 'vitest';
import type { VideoFormat } from '../shared/bridge/commands/video';
import { formatFileSize, formatOptionLabel, formatOptionValue, formatVideoDuration, pickFormatOptions, resolutionHeight } from './video_formats';

function format(fields: Partial<VideoFormat>): VideoFormat {
  return { formatId: 'f', ext: 'mp4', resolution: '', filesize: null, vcodec: null, acodec: null, ...fields };
}

describe('pickFormatOptions', () => {
  it('keeps one video format per resolution, the better one, from the lowest height up', () => {
    const formats = [
      format({ formatId: '137', ext: 'mp4', resolution: '1920x1080', filesize: 5_000_000 }),
      format({ formatId: '248', ext: 'webm', resolution: '1920x1080' }),
      format({ formatId: '140', ext: 'm4a', resolution: 'audio only' }),
      format({ formatId: '18', ext: 'mp4', resolution: '640x360' }),
    ];
    expect(pickFormatOptions(formats).map((kept) => kept.formatId)).toEqual(['18', '137']);
  });

  it.each([
    { label: 'a later format replaces only on a strictly higher score', ids: ['a', 'b'], exts: ['mp4', 'mp4'], want: ['a'] },
    { label: 'a later mp4 beats an earlier webm', ids: ['a', 'b'], exts: ['webm', 'mp4'], want: ['b'] },
  ])('$label', ({ ids, exts, want }) => {
    const formats = ids.map((formatId, index) => format({ formatId, ext: exts[index], resolution: '1280x720' }));
    expect(pickFormatOptions(formats).map((kept) => kept.formatId)).toEqual(want);
  });

  it('drops formats without video and sorts unknown resolutions first, keeping their order', () => {
    const formats = [
      format({ formatId: 'hd', resolution: '1280 × 720' }),
      format({ formatId: 'none', resolution: '1920x1080', vcodec: 'NONE' }),
      format({ formatId: 'empty', resolution: '' }),
      format({ formatId: 'audio', resolution: 'Audio Only' }),
      format({ formatId: 'u1', resolution: 'unknown' }),
      format({ formatId: 'u2', resolution: 'source' }),
    ];
    expect(pickFormatOptions(formats).map((kept) => kept.formatId)).toEqual(['u1', 'u2', 'hd']);
  });
});

describe('format option texts', () => {
  it.each([
    { fields: { formatId: '137', acodec: 'none' }, want: '137+bestaudio/best' },
    { fields: { formatId: '137', acodec: 'NONE' }, want: '137+bestaudio/best' },
    { fields: { formatId: '18', acodec: 'mp4a.40.2' }, want: '18' },
    { fields: { formatId: '18', acodec: null }, want: '18' },
    { fields: { formatId: '', acodec: null }, want: 'best' },
    { fields: { formatId: '', acodec: 'none' }, want: 'best+bestaudio/best' },
  ])('value of $fields', ({ fields, want }) => {
    expect(formatOptionValue(format(fields))).toBe(want);
  });

  it.each([
    { fields: { resolution: '1920x1080', ext: 'mp4', filesize: 3 * 1_048_576 }, want: '1920x1080 · mp4 · 3.0 MB' },
    { fields: { formatId: 'hls-1', resolution: '', ext: '', filesize: null }, want: 'hls-1' },
  ])('label of $fields', ({ fields, want }) => {
    expect(formatOptionLabel(format(fields))).toBe(want);
  });

  it.each([
    ['1920x1080', 1080],
    ['1280 X 720', 720],
    ['3840×2160', 2160],
    ['99x99', 0],
    ['unknown', 0],
  ])('resolutionHeight(%s) = %i', (text, want) => {
    expect(resolutionHeight(text)).toBe(want);
  });
});

describe('formatFileSize', () => {
  it.each([
    [null, ''],
    [0, ''],
    [1, '0 KB'],
    [1536, '2 KB'],
    [1_048_576, '1024 KB'],
    [1_048_577, '1.0 MB'],
    [1_073_741_824, '1024.0 MB'],
    [1_073_741_825, '1.0 GB'],
    [5.5 * 1_073_741_824, '5.5 GB'],
  ])('%s bytes', (bytes, want) => {
    expect(formatFileSize(bytes)).toBe(want);
  });
});

describe('formatVideoDuration', () => {
  it.each([
    [null, ''],
    [0, ''],
    [Number.NaN, ''],
    [0.4, '0:00'],
    [9, '0:09'],
    [59.99, '0:59'],
    [60, '1:00'],
    [125.7, '2:05'],
    [3725, '62:05'],
  ])('%s seconds', (seconds, want) => {
    expect(formatVideoDuration(seconds)).toBe(want);
  });
});
