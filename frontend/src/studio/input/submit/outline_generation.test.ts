// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from 'vitest';
import { installFakeShell, removeFakeShell } from '../../../test_support/fake_shell';
import { generateOutline, requestWebOutline, type OutlineInput } from './outline_generation';

afterEach(() => {
  removeFakeShell();
  localStorage.clear();
});

const input = (fields: Partial<OutlineInput> = {}): OutlineInput => ({
  content: '主题',
  files: [
    {
      id: 'input-file-1-abcdef',
      kind: 'image',
      url: 'asset://localhost/%2Fhome%2Fana%2F.local%2Fshare%2Fapp%2Fuploads%2Fupload-1.png',
      path: '/home/ana/.local/share/app/uploads/upload-1.png',
      name: 'a.png',
      mimeType: 'image/png',
      source: 'upload',
    },
  ],
  images: ['asset://localhost/%2Fhome%2Fana%2F.local%2Fshare%2Fapp%2Fuploads%2Fupload-1.png'],
  audioUrls: [],
  modelOverrides: {},
  ...fields,
});

const chatAnswer = (content: string) => ({ result: { choices: [{ message: { content } }] } });

describe('generateOutline', () => {
  it("calls the type's skill with the input as parameters, the text model as its model, and nothing naming a local file", async () => {
    const invoke = installFakeShell(() => chatAnswer('{"pages": [{"title": "t"}]}'));
    const outline = await generateOutline('image', input({ modelOverrides: { text: 'MiniMax-M2.7', image: 'x' } }));
    expect(outline).toEqual({ pages: [{ title: 't' }] });
    const request = (invoke.mock.calls[0][1] as { request: Record<string, unknown> }).request;
    expect([request.skillId, request.model]).toEqual(['tessellarium.outline.image', 'MiniMax-M2.7']);
    expect(request.params).toEqual({
      content: '主题',
      files: [
        {
          id: 'input-file-1-abcdef',
          kind: 'image',
          name: 'a.png',
          mimeType: 'image/png',
          source: 'upload',
        },
      ],
    });
  });

  it('sends the content-video members and audio URLs when given, and no model without a text override', async () => {
    const invoke = installFakeShell(() => chatAnswer('{"scenes": []}'));
    await generateOutline(
      'content_video',
      input({ files: [], images: [], audioUrls: ['https://a.example/v.mp3'], audioRole: 'voiceover', aspectRatio: '9:16', generationMode: 'auto' }),
    );
    const request = (invoke.mock.calls[0][1] as { request: Record<string, unknown> }).request;
    expect(request.params).toEqual({
      content: '主题',
      files: [],
      audio_urls: ['https://a.example/v.mp3'],
      audio_role: 'voiceover',
      aspect_ratio: '9:16',
      generation_mode: 'auto',
    });
    expect('model' in request).toBe(false);
  });

  it('a type without a skill is refused', async () => {
    await expect(generateOutline('short_drama', input())).rejects.toThrow('暂不支持通过 Flowyard 生成 short_drama 大纲');
  });
});

describe('the web backend outline task', () => {
  it('posts the input to the type path with the device id, and answers its outline', async () => {
    localStorage.setItem('app_device_id', 'dev');
    const fetch = vi.fn<(path: string, init: RequestInit) => Promise<Response>>(async () => new Response('{"outline": {"outline_task_id": "t1"}}', { status: 200 }));
    vi.stubGlobal('fetch', fetch);
    const outline = await requestWebOutline('article', input({ modelOverrides: { text: 'm' }, audioRole: 'voiceover' }));
    expect(outline).toEqual({ outline_task_id: 't1' });
    const [path, init] = fetch.mock.calls[0];
    expect(path).toBe('/api/outline/article_task');
    expect(init.headers).toEqual({ 'x-device-id': 'dev', 'Content-Type': 'application/json' });
    expect(JSON.parse(init.body as string)).toEqual({
      content: '主题',
      type: 'article',
      images: ['asset://localhost/%2Fhome%2Fana%2F.local%2Fshare%2Fapp%2Fuploads%2Fupload-1.png'],
      model_overrides: { text: 'm' },
    });
  });

  it('a failing task answers its status in the fallback text', async () => {
    vi.stubGlobal('fetch', vi.fn(async () => new Response('', { status: 503 })));
    await expect(requestWebOutline('image', input())).rejects.toThrow('Outline task failed: 503');
  });
});
