// @vitest-environment jsdom
import { createServer, type Server } from 'node:http';
import type { AddressInfo } from 'node:net';
import { afterAll, afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import { installFakeShell, removeFakeShell } from '../../test_support/fake_shell';
import { StubCurl } from '../../test_support/stub_curl';
import { TEST_GATEWAY_KEY } from '../../test_support/setup';
import type { FinalContent } from '../../shared/workflow_snapshot';
import { PUBLISH_TEMPLATE_KEY, runPublish } from './publish_run';
import { unquotedPlaceholderError } from './publish_template';

// A loopback publishing service that records what it receives and answers
// with the next queued reply.
const received: { path: string; body: unknown }[] = [];
const replies: { status: number; body: string }[] = [];
let server: Server;
let origin = '';

beforeAll(async () => {
  server = createServer((request, response) => {
    let body = '';
    request.on('data', (chunk) => (body += chunk));
    request.on('end', () => {
      received.push({ path: request.url ?? '', body: JSON.parse(body) });
      const reply = replies.shift() ?? { status: 200, body: '{"status":"success"}' };
      response.writeHead(reply.status, { 'Content-Type': 'application/json' }).end(reply.body);
    });
  });
  await new Promise<void>((resolve) => server.listen(0, '127.0.0.1', resolve));
  origin = `http://127.0.0.1:${(server.address() as AddressInfo).port}`;
});

afterAll(() => new Promise<void>((resolve) => server.close(() => resolve())));

afterEach(() => {
  removeFakeShell();
  received.length = 0;
  replies.length = 0;
  localStorage.clear();
});

const TEMPLATE = `curl -X POST 'https://hooks.example/run' --data-raw '{"inputs": {"publishData": {{publish_data}}}}'`;

const CONTENT: FinalContent = {
  articleContent: "it's here: <img src=\"asset://localhost/%2Fcache%2Fa.png\" />",
  mediaItems: [
    { id: '0', status: 'completed', url: 'asset://localhost/%2Fcache%2Fa.png', path: '/cache/a.png' },
    { id: '1', status: 'completed', url: 'asset://localhost/%2Fcache%2Fa.png', path: '/cache/a.png' },
    { id: '2', status: 'completed', url: 'https://cdn.example/b.png' },
    { id: '3', status: 'failed', path: '/cache/c.png' },
  ],
};

// The body curl gets when a shell runs the sent command.
function sentCommandData(): Record<string, unknown> {
  const command = (received[0].body as { curl_command: string }).curl_command;
  const curl = new StubCurl();
  const args = curl.run('sh', command) ?? [];
  curl.remove();
  return JSON.parse(args[args.indexOf('--data-raw') + 1]) as Record<string, unknown>;
}

describe('runPublish', () => {
  it('uploads each local path once, sends public URLs everywhere and keeps them in the content', async () => {
    const uploads: unknown[] = [];
    installFakeShell((command, args) => {
      expect(command).toBe('upload_asset_to_r2');
      uploads.push(args);
      return { publicUrl: ' https://r2.example/a.png ' };
    });
    const updated = vi.fn();
    const log = vi.spyOn(console, 'log').mockImplementation(() => undefined);

    const text = await runPublish({ platform: 'wechat', contentType: 'article', finalContent: CONTENT, template: TEMPLATE, serviceOrigin: origin, onContentUpdated: updated });

    expect(text).toBe('已上传 1 个资源到 R2，并成功推送！');
    expect(uploads).toEqual([
      { request: { accessKey: TEST_GATEWAY_KEY, deviceId: '', path: '/cache/a.png', filename: 'a.png', mimeType: 'image/png', purpose: 'publish' } },
    ]);
    expect(received.map((entry) => entry.path)).toEqual(['/api/publish']);
    const data = sentCommandData() as { inputs: { publishData: { content: string }; content: string } };
    const content = JSON.parse(data.inputs.publishData.content) as FinalContent;
    expect(data.inputs.content).toBe(data.inputs.publishData.content);
    expect(content.articleContent).toBe("it's here: <img src=\"https://r2.example/a.png\" />");
    expect(content.mediaItems).toEqual([
      { id: '0', status: 'completed', url: 'https://r2.example/a.png', remoteUrl: 'https://r2.example/a.png' },
      { id: '1', status: 'completed', url: 'https://r2.example/a.png', remoteUrl: 'https://r2.example/a.png' },
      { id: '2', status: 'completed', url: 'https://cdn.example/b.png', remoteUrl: 'https://cdn.example/b.png' },
      { id: '3', status: 'failed', path: '/cache/c.png' },
    ]);
    expect((updated.mock.calls[0][0] as FinalContent).mediaItems).toEqual([
      { ...(CONTENT.mediaItems as object[])[0], remoteUrl: 'https://r2.example/a.png' },
      { ...(CONTENT.mediaItems as object[])[1], remoteUrl: 'https://r2.example/a.png' },
      { id: '2', status: 'completed', url: 'https://cdn.example/b.png', remoteUrl: 'https://cdn.example/b.png' },
      { id: '3', status: 'failed', path: '/cache/c.png' },
    ]);
    expect(localStorage.getItem(PUBLISH_TEMPLATE_KEY)).toBe(TEMPLATE);
    expect(JSON.stringify(log.mock.calls)).not.toContain('hooks.example');
  });

  it('refuses a placeholder outside single quotes before uploading or sending anything', async () => {
    const invoke = installFakeShell(() => ({ publicUrl: 'https://r2.example/x.png' }));
    await expect(
      runPublish({ platform: 'wechat', contentType: 'article', finalContent: CONTENT, template: 'curl -d {{publish_data}}', serviceOrigin: origin, onContentUpdated: vi.fn() }),
    ).rejects.toThrow(unquotedPlaceholderError());
    expect(invoke).not.toHaveBeenCalled();
    expect(received).toEqual([]);
  });

  it.each([
    { label: 'an upload without a public URL', upload: { publicUrl: '  ' }, reply: undefined, want: 'R2 上传成功但没有返回 publicUrl', sent: 0 },
    { label: 'a service that says it failed', upload: { publicUrl: 'https://r2.example/a.png' }, reply: { status: 200, body: '{"status":"error","detail":"bad webhook"}' }, want: 'bad webhook', sent: 1 },
    { label: 'a service error status', upload: { publicUrl: 'https://r2.example/a.png' }, reply: { status: 500, body: 'oops' }, want: 'Publish request failed', sent: 1 },
  ])('fails on $label', async ({ upload, reply, want, sent }) => {
    installFakeShell(() => upload);
    if (reply) replies.push(reply);
    vi.spyOn(console, 'log').mockImplementation(() => undefined);
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    await expect(
      runPublish({ platform: 'xiaohongshu', contentType: 'article', finalContent: CONTENT, template: TEMPLATE, serviceOrigin: origin, onContentUpdated: vi.fn() }),
    ).rejects.toThrow(want);
    expect(received).toHaveLength(sent);
  });

  it.each([
    { label: 'a 200 answer with an error status', status: 200 },
    { label: 'an error status', status: 500 },
  ])('shows no template secret the service echoes back, for $label', async ({ status }) => {
    installFakeShell(() => ({ publicUrl: 'https://r2.example/a.png' }));
    const template = `curl -X POST 'https://hooks.example/run?key=hook-secret-1' -H 'X-Token: tok-12345' --data-raw '{"inputs": {"publishData": {{publish_data}}}}'`;
    const echoed = "curl 'https://hooks.example/run?key=hook-secret-1' -H 'X-Token: tok-12345' exited 6";
    replies.push({ status, body: JSON.stringify({ status: 'error', detail: echoed }) });
    const consoleLines = (['log', 'warn', 'error'] as const).map((name) => vi.spyOn(console, name).mockImplementation(() => undefined));
    const failure = await runPublish({ platform: 'wechat', contentType: 'article', finalContent: CONTENT, template, serviceOrigin: origin, onContentUpdated: vi.fn() }).then(
      () => null,
      (error: Error) => error.message,
    );
    expect(failure).toContain('exited 6');
    const shown = JSON.stringify([failure, ...consoleLines.flatMap((spy) => spy.mock.calls)]);
    expect(shown).not.toContain('hook-secret-1');
    expect(shown).not.toContain('tok-12345');
  });

  it('outside the shell sends the content as it is, and no content as null', async () => {
    vi.spyOn(console, 'log').mockImplementation(() => undefined);
    const args = { platform: 'wechat', contentType: 'image', template: `curl -d '{"c": {{content}}}'`, serviceOrigin: origin, onContentUpdated: vi.fn() };
    expect(await runPublish({ ...args, finalContent: CONTENT })).toBe('已成功推送到自动化流！');
    expect(await runPublish({ ...args, finalContent: null })).toBe('已成功推送到自动化流！');
    const commands = received.map((entry) => (entry.body as { curl_command: string }).curl_command);
    expect(commands[0]).toBe(`curl -d '{"c": ${JSON.stringify(JSON.stringify(CONTENT)).replaceAll("'", "'\\''")}}'`);
    expect(commands[1]).toBe(`curl -d '{"c": "null"}'`);
    expect(args.onContentUpdated).not.toHaveBeenCalled();
  });
});
