import { describe, expect, it } from 'vitest';
import type { InputFile } from '../../shared/workflow_snapshot';
import { initialFiles, kindOfMimeType, kindOfUrl } from './input_files';
import { finalInputText, tagLabel } from './input_text';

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
      name: 'audio kept from a video type, now an article',
      text: '写一篇文章',
      files: [file('audio', 'asset://localhost/v.mp3')],
      type: 'article',
      want: '写一篇文章\n\n参考音频：\n@音频1 asset://localhost/v.mp3',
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
