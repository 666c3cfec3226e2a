import { createServer, type Server } from 'node:http';
import type { AddressInfo } from 'node:net';
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterAll, afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import type { FinalContent } from '../../shared/workflow_snapshot';
import { installFakeShell, removeFakeShell } from '../../test_support/fake_shell';
import { useWorkflowStore } from '../workspace/store';
import PublishStep from './PublishStep';
import { PUBLISH_TEMPLATE_KEY } from './publish_run';

const bodies: unknown[] = [];
let server: Server;
let origin = '';

beforeAll(async () => {
  server = createServer((request, response) => {
    let body = '';
    request.on('data', (chunk) => (body += chunk));
    request.on('end', () => {
      bodies.push(JSON.parse(body));
      response.writeHead(200, { 'Content-Type': 'application/json' }).end('{"status":"success"}');
    });
  });
  await new Promise<void>((resolve) => server.listen(0, '127.0.0.1', resolve));
  origin = `http://127.0.0.1:${(server.address() as AddressInfo).port}`;
});

afterAll(() => new Promise<void>((resolve) => server.close(() => resolve())));

afterEach(() => {
  cleanup();
  removeFakeShell();
  useWorkflowStore.setState(useWorkflowStore.getInitialState(), true);
  bodies.length = 0;
  localStorage.clear();
});

function renderStep(finalContent: FinalContent = { articleContent: '正文' }) {
  vi.spyOn(console, 'log').mockImplementation(() => undefined);
  vi.spyOn(console, 'error').mockImplementation(() => undefined);
  useWorkflowStore.setState({ currentStep: 4, contentType: 'article', finalContent });
  render(<PublishStep serviceOrigin={origin} />);
}

const LOCAL_IMAGE: FinalContent = {
  articleContent: '正文',
  mediaItems: [{ id: '0', status: 'completed', url: 'asset://localhost/%2Fcache%2Fa.png', path: '/cache/a.png' }],
};

const publishButton = () => screen.getByRole('button', { name: '确认发布' });
const template = () => screen.getByRole('textbox', { name: '发布接口配置 (cURL)' });

async function publishWith(text: string) {
  fireEvent.change(template(), { target: { value: text } });
  await act(async () => {
    fireEvent.click(publishButton());
  });
  return screen.findByRole('status');
}

describe('PublishStep', () => {
  it('needs a platform, and a template before anything runs', () => {
    const alert = vi.spyOn(window, 'alert').mockImplementation(() => undefined);
    renderStep();
    expect(publishButton()).toHaveProperty('disabled', true);
    fireEvent.click(screen.getByRole('radio', { name: '微信公众号' }));
    fireEvent.change(template(), { target: { value: '  ' } });
    fireEvent.click(publishButton());
    expect(alert).toHaveBeenCalledWith('请输入发布接口配置 (cURL)');
    expect(bodies).toEqual([]);
  });

  it('sends the filled command to the service, stores the template and shows the success toast', async () => {
    renderStep();
    fireEvent.click(screen.getByRole('radio', { name: '小红书' }));
    const toast = await publishWith(`curl -d '{{platform}} {{contentType}}'`);
    expect(toast.textContent).toBe('已成功推送到自动化流！');
    expect(bodies).toEqual([{ curl_command: `curl -d '"xiaohongshu" "article"'` }]);
    expect(localStorage.getItem(PUBLISH_TEMPLATE_KEY)).toBe(`curl -d '{{platform}} {{contentType}}'`);
  });

  it('refuses a placeholder outside single quotes with an error toast and sends nothing', async () => {
    renderStep();
    fireEvent.click(screen.getByRole('radio', { name: '微信公众号' }));
    const toast = await publishWith('curl -d "{{publish_data}}"');
    expect(toast.textContent).toMatch(/^发布失败: cURL 配置中的变量占位符必须写在单引号内/);
    expect(bodies).toEqual([]);
  });

  it('keeps the public URLs of an upload in the workflow store', async () => {
    installFakeShell(() => ({ publicUrl: 'https://r2.example/a.png' }));
    renderStep(LOCAL_IMAGE);
    fireEvent.click(screen.getByRole('radio', { name: '小红书' }));
    expect((await publishWith(`curl -d '{{content}}'`)).textContent).toBe('已上传 1 个资源到 R2，并成功推送！');
    expect(useWorkflowStore.getState().finalContent?.mediaItems).toEqual([{ ...(LOCAL_IMAGE.mediaItems as object[])[0], remoteUrl: 'https://r2.example/a.png' }]);
  });

  // Fault: an upload that ended after another creation was opened wrote the
  // published creation's content into the one now open.
  it('leaves another creation opened during the uploads alone', async () => {
    let answerUpload = () => {};
    const invoke = installFakeShell(() => new Promise((resolve) => (answerUpload = () => resolve({ publicUrl: 'https://r2.example/a.png' }))));
    renderStep(LOCAL_IMAGE);
    fireEvent.click(screen.getByRole('radio', { name: '小红书' }));
    fireEvent.change(template(), { target: { value: `curl -d '{{content}}'` } });
    fireEvent.click(publishButton());
    await vi.waitFor(() => expect(invoke).toHaveBeenCalled());
    const other = { articleContent: '另一篇' };
    act(() => useWorkflowStore.getState().restoreWorkflow({ contentType: 'article', currentStep: 3, finalContent: other }));
    await act(async () => answerUpload());
    await vi.waitFor(() => expect(bodies).toHaveLength(1));
    expect(useWorkflowStore.getState().finalContent).toEqual(other);
  });

  it('goes home and back to the results', () => {
    renderStep();
    fireEvent.click(screen.getByRole('button', { name: '返回上一步' }));
    expect(useWorkflowStore.getState().currentStep).toBe(3);
    fireEvent.click(screen.getByRole('button', { name: '返回首页' }));
    expect(useWorkflowStore.getState().currentStep).toBe(1);
  });

  it('previews the publish data before a platform is chosen', () => {
    renderStep();
    fireEvent.click(screen.getByRole('button', { name: '预览发布数据' }));
    expect(JSON.parse(screen.getByRole('dialog', { name: '发布数据' }).querySelector('pre')!.textContent!)).toEqual({
      platform: '请先选择平台',
      contentType: 'article',
      content: { articleContent: '正文' },
    });
  });
});
