// @vitest-environment jsdom
import { afterEach, describe, expect, it } from 'vitest';
import { installFakeShell, removeFakeShell } from '../test_support/fake_shell';
import { useChinese, useEnglish } from '../test_support/translation';
import { ensureTaskCapacity } from './task_guard';

afterEach(removeFakeShell);

describe('ensureTaskCapacity', () => {
  it.each([
    { label: 'a content video over its type limit', type: 'content_video', summary: { total: 2, byType: { content_video: 2 } }, error: '当前视频创作已有 2 个任务正在生成，请等待完成后再开始新的视频创作。' },
    { label: 'the overall limit', type: 'content_video', summary: { total: 3, byType: { image: 3 } }, error: '当前已有 3 个任务正在生成，请等待任意一个完成后再开始新的创作。' },
    { label: 'room left', type: 'image', summary: { total: 2, byType: { image: 2 } }, error: null },
    { label: 'no summary from the store', type: 'short_drama', summary: null, error: null },
  ])('$label', async ({ type, summary, error }) => {
    installFakeShell(() => summary);
    const check = ensureTaskCapacity(type);
    if (error) await expect(check).rejects.toThrow(error);
    else await expect(check).resolves.toBeUndefined();
  });

  it('refuses in Chinese also when the UI is English', async () => {
    await useEnglish();
    installFakeShell(() => ({ total: 2, byType: { short_drama: 2 } }));
    await expect(ensureTaskCapacity('short_drama')).rejects.toThrow('当前短剧创作已有 2 个任务正在生成，请等待完成后再开始新的短剧创作。');
    await useChinese();
  });

  it('a type outside the five reads nothing; outside the shell it never refuses', async () => {
    const invoke = installFakeShell(() => ({ total: 9, byType: {} }));
    await ensureTaskCapacity('trends');
    expect(invoke).not.toHaveBeenCalled();
    removeFakeShell();
    await expect(ensureTaskCapacity('image')).resolves.toBeUndefined();
  });
});
