import { describe, expect, it } from 'vitest';
import type { OutlineData, OutlineScene } from '../../shared/workflow_snapshot';
import { formatClock, normalizeSceneText, sceneSpans, sourceImageRoleLabel, speakerName, voiceStyleCard } from './scene_text';

describe('normalizeSceneText', () => {
  const cases: Array<[string, string, string]> = [
    ['bold 口播 tag', '**[口播]** 今天讲三个误区', '台词字幕：今天讲三个误区'],
    ['bold tag with spaces', '** [ 人物台词 ] ** 你好', '台词字幕：你好'],
    ['bold animation tag', '**[画面动画]** 镜头推近', '画面动画：镜头推近'],
    ['plain tags', '[字幕] 一句话\n[画面动画]  白板', '台词字幕：一句话\n画面动画：白板'],
    ['colon labels', '口播内容：你好\n字幕: 再见', '台词字幕：你好\n台词字幕：再见'],
    ['doubled colon', '画面动画：：推近', '画面动画：推近'],
    ['duration-only lines', '台词字幕：你好\n**时长**：5s\n[时长] 8 秒\n时长 12S\n画面动画：推近', '台词字幕：你好\n\n画面动画：推近'],
    ['a duration inside a sentence stays', '这段时长5秒左右', '这段时长5秒左右'],
    ['blank runs and edges', '\n\n第一行\n\n\n\n第二行\n', '第一行\n\n第二行'],
  ];
  it.each(cases)('%s', (_name, input, expected) => expect(normalizeSceneText(input)).toBe(expected));
});

describe('scene timing', () => {
  it('runs 5, 0 (shown as 5) and 12 seconds one after another', () => {
    const spans = sceneSpans([{ duration: 5 }, { duration: 0 }, { duration: '12' }]);
    expect(spans.map(({ start, end }) => `${formatClock(start)}-${formatClock(end)}`)).toEqual(['00:00-00:05', '00:05-00:10', '00:10-00:22']);
  });

  const clocks: Array<[number, string]> = [
    [0, '00:00'],
    [59.6, '01:00'],
    [-3, '00:00'],
    [754, '12:34'],
  ];
  it.each(clocks)('formatClock(%s) is %s', (seconds, shown) => expect(formatClock(seconds)).toBe(shown));
});

describe('voice and style card', () => {
  const cases: Array<[string, Partial<OutlineData>, string, string]> = [
    ['no audio', {}, '发声人：成熟、清晰的自然人声', '背景声音：默认弱化背景声音，突出人声'],
    ['reference voice', { sourceAudios: ['https://a.test/v.mp3'] }, '发声人：使用上传参考人声', '背景声音：默认弱化背景声音，突出人声'],
    ['background audio', { sourceAudios: ['https://a.test/v.mp3'], sourceAudioRole: 'background' }, '发声人：成熟、清晰的自然人声', '背景声音：使用上传音频作为背景声音或氛围参考'],
  ];
  it.each(cases)('%s', (_name, fields, first, last) => {
    const lines = voiceStyleCard({ type: 'content_video', ...fields }).split('\n');
    expect([lines.length, lines[0], lines[1], lines[4]]).toEqual([5, first, '语气态度：真诚、专业、有一点提醒感', last]);
  });

  it('is the stored card when there is one', () => {
    expect(voiceStyleCard({ style_card: '温柔女声', style: '严肃' })).toBe('温柔女声');
  });
});

describe('speakerName', () => {
  const cases: Array<[string, OutlineScene, Partial<OutlineData>, string]> = [
    ['own name', { character_name: ' 小美 ' }, { characters: [{ name: '阿青' }] }, '小美'],
    ['first named character', { content: '男生说' }, { characters: [{ name: ' ' }, { name: '阿青' }] }, '阿青'],
    ['a word of the text', { content: '画面：一位店员在介绍，主播旁白' }, {}, '店员'],
    ['a word of the outline', {}, { articleContent: '由博主出镜' }, '博主'],
    ['nothing', { content: '产品特写' }, {}, ''],
  ];
  it.each(cases)('%s', (_name, scene, outline, expected) => expect(speakerName(scene, outline)).toBe(expected));
});

describe('sourceImageRoleLabel', () => {
  const cases: Array<[string | undefined, string]> = [
    [undefined, '主讲人参考'],
    ['product', '产品参考'],
    ['mixed', '复合参考'],
    ['unknown', '参考图'],
  ];
  it.each(cases)('%s', (role, label) => expect(sourceImageRoleLabel({ sourceImageRole: role })).toBe(label));
});
