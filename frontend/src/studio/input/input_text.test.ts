import { describe, expect, it } from 'vitest';
import type { InputFile } from '../../shared/workflow_snapshot';
import { initialFiles, kindOfMimeType, kindOfUrl } from './input_files';
import { composerPieces, finalInputText, tagLabel } from './input_text';

const words = { imageTag: '图片', audioTag: '音频', videoTag: '视频', linkTag: '链接' };
const translate = (key: keyof typeof words) => words[key];
const file = (kind: string, url: string): InputFile => ({ id: url, kind, url, source: 'url' });

describe('reference sections of the submitted text', () => {
  it.each([
    {
      name: 'only a link and no text: the text begins with the section',
      text: '',
      files: [file('link', 'https://a.example/p')],
      type: 'image',
      want: '参考链接：\n@链接1 https://a.example/p',
    },
    {
      name: 'audio kept from a video type, now an article: a local file by its name, never its address',
      text: '写一篇文章',
      files: [{ ...file('audio', 'asset://localhost/%2Fhome%2Fana%2Fv.mp3'), name: 'v.mp3' }],
      type: 'article',
      want: '写一篇文章\n\n参考音频：\n@音频1 v.mp3',
    },
    {
      name: 'a local video without a name, by its tag alone; one with a public copy by that',
      text: '素材',
      files: [
        file('video', 'asset://localhost/%2Fhome%2Fana%2Fa.mp4'),
        { ...file('video', 'asset://localhost/%2Fhome%2Fana%2Fb.mp4'), remoteUrl: 'https://cdn.example/b.mp4' },
      ],
      type: 'content_video',
      want: '素材\n\n参考视频：\n@视频1\n@视频2 https://cdn.example/b.mp4',
    },
    {
      name: 'audio for a video type travels as audio URLs',
      text: '口播',
      files: [file('audio', 'asset://localhost/v.mp3')],
      type: 'content_video',
      want: '口播',
    },
    {
      name: 'videos before links',
      text: '素材',
      files: [file('link', 'https://l.example'), file('video', 'https://v.example/a.mp4'), file('video', 'https://v.example/b.mp4')],
      type: 'short_drama',
      want: '素材\n\n参考视频：\n@视频1 https://v.example/a.mp4\n@视频2 https://v.example/b.mp4\n\n参考链接：\n@链接1 https://l.example',
    },
    { name: 'images add no section', text: '图文', files: [file('image', 'https://i.example/a.png')], type: 'image', want: '图文' },
  ])('$name', ({ text, files, type, want }) => {
    expect(finalInputText(text, files, type, translate)).toBe(want);
  });

  it('numbers tags per kind: the second image after an audio file is image 2', () => {
    const files = [file('image', 'a'), file('audio', 'b'), file('image', 'c')];
    expect(files.map((item) => tagLabel(item, files, translate))).toEqual(['图片1', '音频1', '图片2']);
  });
});

describe('a stored prompt back in the composer', () => {
  const image = file('image', 'https://i.example/a.png');
  const image2 = file('image', 'https://i.example/b.png');
  const link = file('link', 'https://l.example');
  const audio = file('audio', 'https://a.example/v.mp3');
  const localVideo = { ...file('video', 'asset://localhost/%2Fhome%2Fana%2Fa.mp4'), name: 'a.mp4' };
  const many = Array.from({ length: 12 }, (_, position) => file('image', `https://i.example/${position}.png`));
  it.each([
    { name: 'no attachments: the text as it is', stored: '写@图片1', files: [], type: 'image', want: ['写@图片1'] },
    {
      name: 'the appended sections go, the mentions become chips',
      stored: '看@图片1\u00a0和@链接1\u00a0\n\n参考链接：\n@链接1 https://l.example',
      files: [image, link],
      type: 'image',
      want: ['看', image, '\u00a0和', link, '\u00a0'],
    },
    {
      name: 'an attachment the text lost follows at the end',
      stored: '只有文字\n\n参考链接：\n@链接1 https://l.example',
      files: [link, image],
      type: 'article',
      want: ['只有文字', link, '\u00a0', image, '\u00a0'],
    },
    {
      name: 'only sections: no text is left',
      stored: '参考音频：\n@音频1 https://a.example/v.mp3',
      files: [audio],
      type: 'image',
      want: [audio, '\u00a0'],
    },
    {
      name: 'sections an earlier submit wrote with a local address go too',
      stored: '看@视频1\n\n参考视频：\n@视频1 asset://localhost/%2Fhome%2Fana%2Fa.mp4',
      files: [localVideo],
      type: 'content_video',
      want: ['看', localVideo],
    },
    {
      name: 'sections of another type stay text',
      stored: '口播\n\n参考音频：\n@音频1 https://a.example/v.mp3',
      files: [audio],
      type: 'content_video',
      want: ['口播\n\n参考音频：\n', audio, ' https://a.example/v.mp3'],
    },
    {
      name: 'a mention is never the front of a longer number',
      stored: '@图片12 @图片1',
      files: many,
      type: 'image',
      want: [many[11], ' ', many[0], ...many.slice(1, 11).flatMap((item) => [item, '\u00a0'])],
    },
    { name: 'the second image by its own number', stored: '@图片2', files: [image, image2], type: 'image', want: [image2, image, '\u00a0'] },
  ])('$name', ({ stored, files, type, want }) => {
    expect(composerPieces(stored, files, type, translate)).toEqual(want);
  });
});

describe('attachment kinds', () => {
  it.each([
    { url: 'https://x.example/photo.JPG?size=2', want: 'image' },
    { url: 'https://x.example/a.svg', want: 'image' },
    { url: 'https://x.example/voice.m4a', want: 'audio' },
    { url: 'https://x.example/clip.webm', want: 'video' },
    { url: 'https://x.example/page?file=a.png', want: 'link' },
    { url: 'https://x.example/', want: 'link' },
  ])('$url is $want', ({ url, want }) => {
    expect(kindOfUrl(url)).toBe(want);
  });

  it.each([
    { mime: 'audio/mpeg', want: 'audio' },
    { mime: 'video/mp4', want: 'video' },
    { mime: 'image/png', want: 'image' },
    { mime: '', want: 'image' },
  ])('a file of type "$mime" is $want', ({ mime, want }) => {
    expect(kindOfMimeType(mime)).toBe(want);
  });

  it('step 1 opens with files made from plain URL lists when the store has none', () => {
    expect(initialFiles([], ['i.png'], ['a.mp3']).map((item) => [item.id, item.kind])).toEqual([
      ['initial-image-0-i.png', 'image'],
      ['initial-audio-0-a.mp3', 'audio'],
    ]);
    const kept = [file('link', 'x')];
    expect(initialFiles(kept, ['i.png'], [])).toBe(kept);
  });
});
