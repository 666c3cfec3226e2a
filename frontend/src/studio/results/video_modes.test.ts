import { describe, expect, it } from 'vitest';
import type { OutlineData, OutlineScene } from '../../shared/workflow_snapshot';
import { backendGenerationMode, lipSyncRequirement, mergedDuration, resolveGenerationMode, sceneDialogue, splitDuration } from './video_modes';

const video = (mode: string | undefined, durations: unknown[], image = false): OutlineData => ({
  type: 'content_video',
  generation_mode: mode,
  scenes: durations.map((duration, index) => ({ duration: duration as number, ...(image && index === 0 && { image_url: 'https://i.test/a.png' }) })),
});

describe('content-video modes', () => {
  const cases: Array<[string, OutlineData, string, string]> = [
    ['auto, 4+5+6 s', video('auto', [4, 5, 6]), 'merged', 'auto_merged'],
    ['auto, 16 s', video('auto', [8, 8]), 'split', 'split'],
    ['auto without durations', video('auto', [undefined, '']), 'split', 'split'],
    ['auto with a scene image', video('auto', [4], true), 'split', 'split'],
    ['auto_merged with a scene image', video('auto_merged', [4], true), 'split', 'split'],
    ['merged with a scene image', video(' merged ', [4], true), 'merged', 'merged'],
    ['an unknown mode is auto', video('both', [3]), 'merged', 'auto_merged'],
    ['split', video('split', [3]), 'split', 'split'],
    ['other types are split', { type: 'short_drama', generation_mode: 'merged' }, 'split', 'merged'],
  ];
  it.each(cases)('%s', (_name, outline, mode, backend) => {
    expect([resolveGenerationMode(outline), backendGenerationMode(outline)]).toEqual([mode, backend]);
  });

  it.each([
    [[10, 20], 15],
    [[4, 5], 9],
    [[], 15],
    [['x'], 15],
  ])('a merged clip of scenes %j lasts %d s', (durations, seconds) => {
    expect(mergedDuration(video('merged', durations))).toBe(seconds);
  });

  it.each([
    [{ duration: 6 }, 6],
    [{ duration: '4' }, 4],
    [{ duration: 0 }, undefined],
    [{}, undefined],
  ])('a split scene %j asks for %s s', (scene, seconds) => {
    expect(splitDuration(scene as OutlineScene)).toBe(seconds);
  });
});

describe('dialogue and lip sync', () => {
  it.each([
    [{ dialogue: ' 你好 ' }, '你好'],
    [{ content: '台词字幕：第一句。\n  画面动画：镜头推近' }, '第一句。'],
    [{ content: '台词字幕:  只有台词' }, '只有台词'],
    [{ content: '画面动画：无台词' }, ''],
  ])('%j says %j', (scene, dialogue) => {
    expect(sceneDialogue(scene as OutlineScene)).toBe(dialogue);
  });

  it('follows the voice for a voiceover, the dialogue otherwise', () => {
    expect(lipSyncRequirement('你好', 'voiceover').split('\n')).toHaveLength(3);
    expect(lipSyncRequirement('你好', 'voiceover')).toContain('对应这句台词：“你好”');
    expect(lipSyncRequirement('', 'voiceover').split('\n')).toHaveLength(2);
    expect(lipSyncRequirement('你好', 'background')).toContain('必须生成且只生成这一句中文台词：“你好”');
    expect(lipSyncRequirement('', undefined)).toBe('口型同步要求：画面中只能有一个主要说话人物；人物正脸或三分之二侧脸，嘴部清晰可见。');
  });
});
