// @vitest-environment jsdom
import { afterEach, describe, expect, it } from 'vitest';
import { installFakeShell, removeFakeShell } from '../../test_support/fake_shell';
import { durationText, trendAttachments, trendPrompt, videoAttachments, videoPrompt, type VideoHandOff } from './hand_off_prompts';

afterEach(removeFakeShell);

describe('trend hand-off text', () => {
  it('an item without summary and url gives exactly source, title and the instruction, and no attachment', () => {
    const item = { title: '秋天第一杯奶茶' };
    expect(trendPrompt(item, '微博热搜', '').split('\n')).toEqual([
      '热点来源：微博热搜',
      '热点标题：秋天第一杯奶茶',
      '请基于这个热点，帮我提炼一个适合当前创作类型的选题和内容方向。',
    ]);
    expect(trendAttachments(item, 1)).toEqual([]);
  });

  it('a full item gives every line and one link attachment', () => {
    const item = { title: 'T', summary: 'S', url: 'https://n.example/1' };
    expect(trendPrompt(item, 'RSS', '第一段\n第二段')).toBe(
      '热点来源：RSS\n热点标题：T\n摘要：S\n原文摘录：\n第一段\n第二段\n链接：https://n.example/1\n请基于这个热点，帮我提炼一个适合当前创作类型的选题和内容方向。',
    );
    expect(trendAttachments(item, 42)).toEqual([{ id: 'trend-link-42', kind: 'link', url: 'https://n.example/1', name: 'T', source: 'url' }]);
  });
});

describe('video hand-off text', () => {
  it.each([
    { duration: 0, want: '' },
    { duration: null, want: '' },
    { duration: 59.6, want: '1分0秒' },
    { duration: 125.6, want: '2分6秒' },
    { duration: 3725, want: '62分5秒' },
  ])('a duration of $duration seconds reads "$want"', ({ duration, want }) => {
    expect(durationText(duration)).toBe(want);
  });

  const handOff = (fields: Partial<VideoHandOff> = {}): VideoHandOff => ({
    video: { title: '标题', uploader: '作者', duration: 0, description: '', copywriting: '文案正文', subtitles: ['第一句', { text: '第二句' }, { text: '' }] },
    sourceUrl: 'https://v.example/1',
    targetType: 'content_video',
    ...fields,
  });

  it('joins subtitles given as texts and as objects, in order, and leaves out what is empty', () => {
    expect(videoPrompt(handOff()).split('\n')).toEqual([
      '视频解析素材：',
      '标题：标题',
      '作者：作者',
      '文案：',
      '文案正文',
      '字幕/口播：',
      '第一句',
      '第二句',
      '原链接：https://v.example/1',
      '请基于这个视频素材，提炼适合口播视频生成的选题、脚本和画面方向。',
    ]);
  });

  it('without a download: only the link attachment and no file line; an empty subtitle list gives no subtitle entry', () => {
    const prompt = videoPrompt(handOff({ video: { title: 'x', subtitles: [] }, targetType: 'short_drama' }));
    expect(prompt).not.toContain('参考视频文件：');
    expect(prompt).not.toContain('字幕/口播：');
    expect(prompt.endsWith('请基于这个视频素材，提炼适合短剧生成的设定、冲突、角色和分镜方向。')).toBe(true);
    expect(videoAttachments(handOff(), 7)).toEqual([
      { id: 'parsed-video-link-7', kind: 'link', url: 'https://v.example/1', name: '标题', source: 'video-parser' },
    ]);
  });

  it('inside the shell a downloaded file comes first, shown by its web-view URL with its path kept apart, and named by its name alone', () => {
    installFakeShell(() => null);
    const withFile = handOff({ downloadedUrl: '/data/video-tools/clip.mp4' });
    expect(videoPrompt(withFile)).toContain('\n参考视频文件：clip.mp4\n');
    expect(videoPrompt(withFile)).not.toContain('/data');
    expect(videoAttachments(withFile, 7).map((file) => [file.id, file.kind, file.url, file.path])).toEqual([
      ['parsed-video-7', 'video', 'asset://localhost/%2Fdata%2Fvideo-tools%2Fclip.mp4', '/data/video-tools/clip.mp4'],
      ['parsed-video-link-7', 'link', 'https://v.example/1', undefined],
    ]);
  });
});
