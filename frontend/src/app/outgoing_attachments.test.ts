// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import type { InputFile, OutlineData } from '../shared/workflow_snapshot';
import { generateCopywriting } from '../studio/results/copy_text';
import { generateMediaPrompt, generateXhsImagePrompt } from '../studio/skills/media_prompts';
import { submitInput } from '../studio/input/submit/outline_submit';
import { useWorkflowStore } from '../studio/workspace/store';
import { installFakeShell, removeFakeShell } from '../test_support/fake_shell';
import { createFrameStore } from './frame_store';
import { handOffParsedVideo } from './hand_offs/hand_offs';

const HOME = '/home/ana/.local/share/app.tessellarium.desktop';
const store = () => useWorkflowStore.getState();

let skillRequests: unknown[];

beforeEach(() => {
  skillRequests = [];
  installFakeShell((command, args) => {
    if (command === 'execute_skill') {
      skillRequests.push(args);
      return { result: { choices: [{ message: { content: '{"scenes": [{"title": "一"}], "pages": [{"title": "一"}]}' } }] } };
    }
    if (command === 'db_running_task_summary') return { total: 0, byType: {} };
    if (command === 'db_upsert_history') return (args as { record: unknown }).record;
    return null;
  });
});

afterEach(() => {
  removeFakeShell();
  useWorkflowStore.setState(useWorkflowStore.getInitialState(), true);
  localStorage.clear();
});

const view = { showText() {}, setBusy() {}, alert() {} };

// As the upload inside the shell gives it: shown by its asset URL, kept at its path.
const uploadedPicture: InputFile = {
  id: 'input-file-1-abcdef',
  kind: 'image',
  url: `asset://localhost/${encodeURIComponent(`${HOME}/uploads/upload-1.png`)}`,
  path: `${HOME}/uploads/upload-1.png`,
  name: '秋装.png',
  mimeType: 'image/png',
  source: 'upload',
};

describe('what the gateway is sent of local attachments', () => {
  // The fault: an uploaded picture's asset URL and a handed-over video's local
  // path reached the gateway, spelling out the user's home folder.
  it.each([
    {
      road: 'a picture uploaded in step 1',
      submit: () => submitInput({ text: '秋日穿搭 @图片1', files: [uploadedPicture], contentType: 'image' }, view),
      told: { kind: 'image', name: '秋装.png' },
    },
    {
      road: 'a video handed over from the video tools',
      submit: () => {
        handOffParsedVideo(createFrameStore(), {
          video: { title: '环回测试视频' },
          sourceUrl: 'https://v.example/watch/1',
          downloadedUrl: `${HOME}/video-tools/clip.mp4`,
          targetType: 'content_video',
        });
        return submitInput({ text: store().inputContent, files: store().inputFiles, contentType: 'content_video' }, view);
      },
      told: { kind: 'video', name: '环回测试视频' },
    },
  ])('$road: its name and kind, nothing naming the local file', async ({ submit, told }) => {
    await submit();
    expect(skillRequests).toHaveLength(1);
    const body = JSON.stringify(skillRequests[0]);
    for (const local of ['/home/ana', encodeURIComponent('/home/ana'), 'asset:']) expect(body).not.toContain(local);
    const { files } = (skillRequests[0] as { request: { params: { files: unknown[] } } }).request.params;
    expect(files).toContainEqual(expect.objectContaining(told));
  });
});

// An outline as the studio keeps it inside the shell: the uploaded pictures
// and audio, the cover drawn in step 2 and a character's sheet lie in local
// files, shown by their asset URLs; one picture has a web address.
const localAddress = (name: string) => `asset://localhost/${encodeURIComponent(`${HOME}/${name}`)}`;
const keptOutline: OutlineData = {
  type: 'short_drama',
  style: '清新',
  sourceImages: [localAddress('uploads/upload-1.png'), 'https://cdn.example/look.png'],
  sourceAudios: [localAddress('uploads/upload-2.mp3')],
  pages: [
    { index: 0, type: 'cover', title: '封面', image_url: localAddress('generated/cover.png'), image_path: `${HOME}/generated/cover.png` },
    { index: 1, type: 'content', title: '第二页' },
  ],
  characters: [{ name: '阿青', image_url: `file://${HOME}/generated/qing.png`, image_path: `${HOME}/generated/qing.png` }],
  scenes: [{ index: 0, content: '**[角色]** 阿青 走进雨里', image_url: localAddress('generated/scene-0.png') }],
};

describe('what the prompt and copy skills are sent of a kept outline', () => {
  // The fault: the outline went to the gateway as it was kept, with the
  // asset URLs and paths of its local pictures and audio.
  it.each([
    { skill: 'a page image prompt', call: () => generateXhsImagePrompt(keptOutline, keptOutline.pages![1], {}) },
    { skill: 'a scene prompt', call: () => generateMediaPrompt('video_scene', keptOutline, keptOutline.scenes![0], {}) },
    { skill: 'the copywriting', call: () => generateCopywriting(keptOutline, {}) },
  ])('$skill: the outline without its local files, its web addresses kept', async ({ call }) => {
    await call();
    expect(skillRequests).toHaveLength(1);
    const body = JSON.stringify(skillRequests[0]);
    for (const local of ['/home/ana', encodeURIComponent('/home/ana'), 'asset:']) expect(body).not.toContain(local);
    const { outline } = (skillRequests[0] as { request: { params: { outline: OutlineData } } }).request.params;
    expect(outline.sourceImages).toEqual(['https://cdn.example/look.png']);
    expect(outline.pages?.[0]).toEqual({ index: 0, type: 'cover', title: '封面' });
  });
});
