// @vitest-environment jsdom
import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest';
import type { OutlineData, OutlineScene } from '../../shared/workflow_snapshot';
import { installFakeShell, removeFakeShell } from '../../test_support/fake_shell';
import { useChinese, useEnglish } from '../../test_support/translation';
import { promptFromSkillAnswer } from '../skills/media_prompts';
import { generateItemMedia, pickSceneImage } from './media_requests';

const answer = (content: string) => ({ result: { choices: [{ message: { content } }] } });

describe('prompts out of skill answers', () => {
  const cases: Array<[string, string, string]> = [
    ['a fenced JSON prompt', '说明\n```json\n{"prompt": "一只猫"}\n```', '一只猫'],
    ['a nested scene prompt', '{"data": {"result": {"video_scene_prompt": "海边"}}}', '海边'],
    ['any key ending in _prompt', '{"SCENE_PROMPT": "雨夜"}', '雨夜'],
    ['named keys before others', '{"text": "后", "image_prompt": "先"}', '先'],
    ['JSON without a prompt gives the whole text', '{"title": "无"}', '{"title": "无"}'],
    ['plain text', '  一段提示词  ', '一段提示词'],
    ['an unparsable candidate inside prose', '前言 {"prompt": 未完} 后记', '{"prompt": 未完}'],
  ];
  it.each(cases)('%s', (_name, content, prompt) => {
    expect(promptFromSkillAnswer(answer(content))).toBe(prompt);
  });
});

describe('scene images of a short drama', () => {
  const outline: OutlineData = {
    characters: [
      { name: '阿青', image_url: 'https://i.test/aqing.png' },
      { name: '小林', image_url: '/local/xiaolin.png' },
    ],
    environments: [{ name: '码头', image_url: 'data:image/png;base64,AA' }],
    sourceImages: ['asset://localhost/x', 'https://i.test/source.png'],
  };
  const cases: Array<[string, OutlineScene, string | undefined]> = [
    ['its own image', { image_url: ' https://i.test/own.png ', content: '**[角色]** 阿青' }, 'https://i.test/own.png'],
    ['the named character', { content: '**[场景]** 码头 **[角色]** 阿青 说话' }, 'https://i.test/aqing.png'],
    ['a character without a usable image falls to the environment', { content: '**[角色]** 小林\n**[场景]**码头' }, 'data:image/png;base64,AA'],
    ['an unknown name falls to the sources', { content: '**[角色]** 阿青青' }, 'https://i.test/source.png'],
  ];
  it.each(cases)('%s', (_name, scene, url) => {
    expect(pickSceneImage(outline, scene)).toBe(url);
  });
});

describe('generation requests', () => {
  afterEach(removeFakeShell);

  async function sent(outline: OutlineData, id: number, mode: 'merged' | 'split' = 'split') {
    const invoke = installFakeShell((command) =>
      command === 'execute_skill' ? answer('{"prompt": "技能提示词"}') : { url: 'https://cdn.test/v.mp4', path: '/cache/v.mp4', taskId: 't' },
    );
    const media = await generateItemMedia(id, outline, { mode, overrides: {} });
    const call = invoke.mock.calls.find(([command]) => command !== 'execute_skill')!;
    return { command: call[0], request: (call[1] as { request: Record<string, unknown> }).request, media };
  }

  it('sends a merged content video as one clip of at most 15 s with the voice and lip-sync lines', async () => {
    const outline: OutlineData = {
      type: 'content_video',
      sourceAudios: ['https://a.test/voice.mp3'],
      sourceAudioRole: 'voiceover',
      scenes: [{ index: 0, content: '台词字幕：你好\n画面动画：挥手', duration: 10 }, { index: 1, duration: 20 }],
    };
    const { command, request, media } = await sent(outline, 0, 'merged');
    expect(command).toBe('generate_video_asset');
    expect(request).toMatchObject({ aspectRatio: '9:16', duration: 15, audioUrl: 'https://a.test/voice.mp3', audioRole: 'voiceover' });
    expect(request).not.toHaveProperty('modelOverrides');
    expect(request).not.toHaveProperty('imageUrl');
    expect(String(request.prompt).split('\n\n')[0]).toBe('技能提示词');
    expect(request.prompt).toContain('声音要求：使用上传音频作为参考人声');
    expect(media).toEqual({ url: 'asset://localhost/%2Fcache%2Fv.mp4', remoteUrl: 'https://cdn.test/v.mp4', path: '/cache/v.mp4' });
  });

  it('sends a short-drama scene at 16:9 with its own audio and no duration for 0', async () => {
    const outline: OutlineData = {
      type: 'short_drama',
      sourceAudioRole: 'background',
      scenes: [{ index: 0, duration: 0, audio_url: 'https://a.test/s.mp3', audio_role: 'voiceover' }],
    };
    const { request } = await sent(outline, 0);
    expect(request).toMatchObject({ aspectRatio: '16:9', audioUrl: 'https://a.test/s.mp3', audioRole: 'voiceover' });
    expect(request).not.toHaveProperty('duration');
  });

  const missing = [
    { type: 'image', zh: '找不到对应图文页面' },
    { type: 'article', zh: '找不到对应文章配图卡片' },
    { type: 'short_drama', zh: '找不到对应短剧分镜' },
    { type: 'content_video', zh: '找不到对应视频分镜' },
    { type: 'poster', zh: '当前类型暂不支持本地生成' },
  ];
  // Chinese in both languages.
  describe.each([
    { language: 'Chinese', use: useChinese },
    { language: 'English', use: useEnglish },
  ])('in $language', ({ use }) => {
    beforeAll(use);
    afterAll(useChinese);

    it.each(missing)('a missing $type target fails with its text', async (row) => {
      installFakeShell(() => answer('x'));
      const outline = { type: row.type, pages: [], scenes: [], illustrations: [] };
      await expect(generateItemMedia(5, outline, { mode: 'split', overrides: {} })).rejects.toThrow(row.zh);
    });
  });
});
