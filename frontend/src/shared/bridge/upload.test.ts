// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from 'vitest';
import { installFakeShell, removeFakeShell } from '../../test_support/fake_shell';
import { compressImageForUpload, uploadInputFile } from './upload';

afterEach(removeFakeShell);

describe('uploadInputFile', () => {
  it('inside the shell sends the bytes and answers the asset URL of the stored path', async () => {
    const invoke = installFakeShell(() => ({ path: '/data/uploads/upload-1.png', url: 'file:///data/uploads/upload-1.png' }));
    const answer = await uploadInputFile(new File([new Uint8Array([1, 255])], 'a.png'), '上传图片 a.png 失败');
    expect(invoke).toHaveBeenCalledWith('upload_file', { request: { name: 'a.png', bytes: [1, 255] } });
    expect(answer).toEqual({ url: 'asset://localhost/%2Fdata%2Fuploads%2Fupload-1.png', path: '/data/uploads/upload-1.png' });
  });

  it('in a browser posts the multipart field "file" and reports a failure with the caller\'s text', async () => {
    const fetchMock = vi.fn(async (_target: string, options?: RequestInit) => {
      const form = options?.body as FormData;
      return (form.get('file') as File).name === 'ok.png'
        ? new Response('{"url":"https://cdn.example/ok.png"}')
        : new Response('', { status: 500 });
    });
    vi.stubGlobal('fetch', fetchMock);
    await expect(uploadInputFile(new File(['x'], 'ok.png'), 'failed')).resolves.toEqual({ url: 'https://cdn.example/ok.png' });
    expect(fetchMock.mock.calls[0][0]).toBe('/api/upload');
    await expect(uploadInputFile(new File(['x'], 'bad.png'), '上传图片 bad.png 失败')).rejects.toThrow('上传图片 bad.png 失败');
  });
});

// Decoding and encoding are covered in real Chromium by the browser tests.
describe('compressImageForUpload', () => {
  it.each([
    { label: 'not an image', file: new File([new Uint8Array(2_000_000)], 'a.bin', { type: 'application/octet-stream' }) },
    { label: 'an image of exactly the limit', file: new File([new Uint8Array(921_600)], 'a.png', { type: 'image/png' }) },
  ])('returns $label unchanged', async ({ file }) => {
    await expect(compressImageForUpload(file)).resolves.toBe(file);
  });
});
