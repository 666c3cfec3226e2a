// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { ApiError } from '../../shared/errors/user_message';
import { installFakeShell, removeFakeShell } from '../../test_support/fake_shell';
import { isAbortError } from '../workspace/run_guard';
import { callSkill, skillBaseUrl } from './skill_client';

beforeEach(() => {
  localStorage.setItem('app_device_id', 'device-1');
  localStorage.setItem('tessellarium_gateway_access_key', 'key-1');
});

afterEach(() => {
  removeFakeShell();
  localStorage.clear();
  vi.useRealTimers();
});

// A fetch that answers only when told to, and rejects as browsers do on abort.
function pendingFetch() {
  const calls: Array<{ url: string; init: RequestInit }> = [];
  const fetch = vi.fn((url: string, init: RequestInit) => {
    calls.push({ url, init });
    return new Promise<Response>((_resolve, reject) => {
      init.signal?.addEventListener('abort', () => reject(new DOMException('aborted', 'AbortError')));
    });
  });
  vi.stubGlobal('fetch', fetch);
  return calls;
}

describe('skill base URL', () => {
  it.each([
    { base: undefined, want: 'https://gateway.relaydock.invalid/v1/tessellarium' },
    { base: 'https://gateway.relaydock.invalid//', want: 'https://gateway.relaydock.invalid/v1/tessellarium' },
    { base: 'HTTPS://Gateway.RelayDock.invalid', want: 'HTTPS://Gateway.RelayDock.invalid/v1/tessellarium' },
    { base: 'http://127.0.0.1:9/v1/other/', want: 'http://127.0.0.1:9/v1/other' },
  ])('$base gives $want', ({ base, want }) => {
    expect(skillBaseUrl(base)).toBe(want);
  });
});

describe('callSkill inside the desktop shell', () => {
  it('sends the request in its field order through execute_skill and answers its result unchanged', async () => {
    const answer = { result: { choices: [] } };
    const invoke = installFakeShell(() => answer);
    const fetch = vi.fn();
    vi.stubGlobal('fetch', fetch);
    await expect(callSkill('tessellarium.outline.image', { content: 'x' }, { model: 'gpt-5.5' })).resolves.toEqual(answer);
    const [[command, args]] = invoke.mock.calls;
    expect(command).toBe('execute_skill');
    const request = (args as { request: Record<string, unknown> }).request;
    expect(Object.entries(request)).toEqual([
      ['appId', 'tessellarium'],
      ['accessKey', 'key-1'],
      ['machineId', 'device-1'],
      ['skillId', 'tessellarium.outline.image'],
      ['params', { content: 'x' }],
      ['model', 'gpt-5.5'],
    ]);
    expect(fetch).not.toHaveBeenCalled();
  });

  it.each([
    { name: 'the command error text', rejection: 'tool_failed:{"error":"bad"}', message: 'tool_failed:{"error":"bad"}' },
    { name: 'a fixed text for an empty error', rejection: '', message: 'Flowyard 调用失败' },
  ])('a failing command throws $name', async ({ rejection, message }) => {
    installFakeShell(() => {
      throw rejection;
    });
    await expect(callSkill('s', {})).rejects.toThrow(new Error(message));
  });

  it('an empty native answer falls through to the configured gateway base, following no redirect', async () => {
    installFakeShell((command) => (command === 'get_gateway_base' ? 'http://127.0.0.1:9/v1/studio/' : null));
    const fetch = vi.fn<(url: string, init: RequestInit) => Promise<Response>>(
      async () => new Response('{"result": {"text": "direct"}}', { status: 200 }),
    );
    vi.stubGlobal('fetch', fetch);
    await expect(callSkill('s', {})).resolves.toEqual({ result: { text: 'direct' } });
    expect(fetch).toHaveBeenCalledOnce();
    const [url, init] = fetch.mock.calls[0];
    expect(url).toBe('http://127.0.0.1:9/v1/studio/api/skills/execute');
    expect(init.redirect).toBe('error');
  });

  it('with no key saved nothing is sent', async () => {
    localStorage.removeItem('tessellarium_gateway_access_key');
    const invoke = installFakeShell(() => null);
    const fetch = vi.fn();
    vi.stubGlobal('fetch', fetch);
    await expect(callSkill('s', {})).rejects.toThrow('请先在设置中填写 AI 网关密钥');
    expect(invoke).not.toHaveBeenCalled();
    expect(fetch).not.toHaveBeenCalled();
  });
});

describe('callSkill straight to the gateway', () => {
  it('posts the JSON request to the skill endpoint', async () => {
    const fetch = vi.fn<(url: string, init: RequestInit) => Promise<Response>>(async () => new Response('{"ok": 1}', { status: 200 }));
    vi.stubGlobal('fetch', fetch);
    await callSkill('s', { a: 1 }, { fileIds: ['f1'] });
    const [url, init] = fetch.mock.calls[0];
    expect(url).toBe('https://gateway.relaydock.invalid/v1/tessellarium/api/skills/execute');
    expect([init.method, init.headers]).toEqual(['POST', { 'Content-Type': 'application/json' }]);
    expect(JSON.parse(init.body as string)).toEqual({
      appId: 'tessellarium',
      accessKey: 'key-1',
      machineId: 'device-1',
      skillId: 's',
      params: { a: 1 },
      fileIds: ['f1'],
    });
  });

  it.each([
    { name: "the gateway's message", body: '{"error": {"message": "skill not found"}}', message: 'skill not found' },
    { name: 'the fixed text for an empty body', body: '', message: 'Flowyard 调用失败' },
  ])('a non-2xx answer throws an API error with $name', async ({ body, message }) => {
    vi.stubGlobal('fetch', vi.fn(async () => new Response(body, { status: 404 })));
    const failure = await callSkill('s', {}).catch((error: unknown) => error);
    expect(failure).toBeInstanceOf(ApiError);
    expect([(failure as ApiError).message, (failure as ApiError).status]).toEqual([message, 404]);
  });

  it('gives up after 120 seconds with the time-out text and leaves no timer behind', async () => {
    vi.useFakeTimers();
    pendingFetch();
    const failure = callSkill('s', {}).catch((error: unknown) => error);
    await vi.advanceTimersByTimeAsync(119_999);
    expect(vi.getTimerCount()).toBe(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(((await failure) as Error).message).toBe('RelayDock 请求超时，请稍后重试');
    expect(vi.getTimerCount()).toBe(0);
  });

  it("a caller's cancel surfaces as an abort error, not as a failure, and clears the timer", async () => {
    vi.useFakeTimers();
    const calls = pendingFetch();
    const controller = new AbortController();
    const failure = callSkill('s', {}, { signal: controller.signal }).catch((error: unknown) => error);
    await vi.advanceTimersByTimeAsync(0);
    controller.abort(new DOMException('stopped', 'AbortError'));
    expect(isAbortError(await failure)).toBe(true);
    expect([calls.length, vi.getTimerCount()]).toEqual([1, 0]);
  });
});
