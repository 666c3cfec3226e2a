import { cleanup, render } from '@testing-library/react';
import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest';
import { ApiError, toUserMessage } from '../../shared/errors/user_message';
import { judgePublishAnswer, publishFailureText } from '../../studio/publish/publish_answer';
import PublishStep from '../../studio/publish/PublishStep';
import { useChinese, useEnglish } from '../../test_support/translation';
import { en } from './en';
import { zh, type TranslationKey } from './zh';

// Texts the screens show word for word: where each is shown, its key, and
// its Chinese text. Those without an English text here are Chinese in both
// languages.
const TEXTS: ReadonlyArray<{ site: string; key: TranslationKey; zh: string; en?: string }> = [
  { site: 'history delete confirmation', key: 'historyDeleteConfirm', zh: '删除这条历史记录吗？', en: 'Delete this history item?' },
  { site: 'settings update card', key: 'softwareUpdateDesc', zh: '从 R2 发布通道检查桌面客户端更新。', en: 'Check desktop app updates from the R2 release channel.' },
  {
    site: 'studio failure fallback',
    key: 'generateFailed',
    zh: '生成失败，可能是接口超时或鉴权失败，请检查终端日志或网络抓包',
    en: 'Generation failed. The request may have timed out or failed authentication; check the terminal log or capture the network traffic.',
  },
  { site: 'video task line', key: 'videoTaskStatus', zh: '任务状态', en: 'Task' },
  { site: 'video tools without a link', key: 'videoNoLink', zh: '没有识别到可解析的视频链接' },
  { site: 'video tools failed open', key: 'videoOpenFailed', zh: '本地文件打开失败' },
  { site: 'outline submit in the desktop', key: 'desktopOutlineEmpty', zh: '客户端没有可用的大纲生成结果，请检查 RelayDock / Flowyard 配置后重试' },
  { site: 'outline submit without an outline', key: 'outlineEmpty', zh: '大纲生成成功但没有返回可用内容' },
  { site: 'short drama header', key: 'outlineTitleShortDramaWorld', zh: '编辑短剧世界观' },
  { site: 'recent list badge', key: 'historyChipImage', zh: '图文' },
  { site: 'recent list badge of another type', key: 'recentBadgeOther', zh: '创作' },
  { site: 'history type label', key: 'historyTypeImage', zh: '小红书图文' },
  { site: 'history time of the day before', key: 'historyYesterday', zh: '昨天' },
  { site: 'task limit', key: 'taskLimitTotal', zh: '当前已有 {{limit}} 个任务正在生成，请等待任意一个完成后再开始新的创作。' },
  { site: 'task limit of a kind', key: 'taskLimitOfKind', zh: '当前{{kind}}已有 {{limit}} 个任务正在生成，请等待完成后再开始新的{{kind}}。' },
  { site: 'task guard fallback', key: 'taskCapacityFallback', zh: '当前已有任务正在生成，请稍后再试' },
  { site: 'publish screen title', key: 'publishTitle', zh: '一键分发与发布' },
  { site: 'publish button while sending', key: 'publishSending', zh: '投递中...' },
  { site: 'publish failure toast', key: 'publishFailed', zh: '发布失败: {{message}}' },
  { site: 'publish success toast', key: 'publishPushed', zh: '已成功推送到自动化流！' },
  { site: 'publish upload without a public URL', key: 'publishNoPublicUrl', zh: 'R2 上传成功但没有返回 publicUrl' },
  { site: 'cover sample', key: 'coverFailed', zh: '封面样张生成失败' },
  { site: 'item failure', key: 'itemFailed', zh: '内容生成失败' },
  { site: 'AI rewrite', key: 'aiRewriteFailed', zh: 'AI 全局改写失败，请稍后重试' },
  { site: 'article theme picker', key: 'articleTheme', zh: '主题：' },
  { site: 'article styled copy', key: 'articleCopyHint', zh: '复制主题容器 HTML，可粘贴到微信公众号编辑器' },
  { site: 'article rewrite overlay', key: 'articleRewriting', zh: 'AI正在改写整篇文章，预览稍后更新...' },
];

describe('texts shown word for word', () => {
  it.each(TEXTS)('$site ($key)', ({ key, zh: chinese, en: english }) => {
    expect(zh[key]).toBe(chinese);
    expect(en[key]).toBe(english ?? chinese);
  });
});

describe('failure lines, also when the UI is English', () => {
  beforeAll(useEnglish);
  afterAll(useChinese);
  afterEach(cleanup);

  const parserMessage = (() => {
    try {
      JSON.parse('ok');
      return '';
    } catch (error) {
      return (error as Error).message;
    }
  })();
  const verdictText = (status: number, body: string) => {
    const verdict = judgePublishAnswer(status, body);
    return verdict.ok ? '' : publishFailureText(new Error(verdict.message));
  };

  it.each([
    { site: 'a 502 answer', text: () => toUserMessage(new ApiError('', 502, undefined)), want: '上游网关错误（502），服务暂时不可用，请稍后重试。' },
    { site: 'a 524 text', text: () => toUserMessage('bad_response_status_code 524'), want: '上游生成超时（524），任务可能仍在上游处理中，请稍后重试。' },
    { site: 'a failure without words', text: () => toUserMessage({}), want: '请求失败，请稍后重试' },
    { site: 'a core error kind', text: () => toUserMessage(new Error('network_error:could not resolve host')), want: 'network_error:could not resolve host' },
    { site: 'a publish answer of 500 that is not JSON', text: () => verdictText(500, 'oops'), want: '发布失败: Publish request failed' },
    { site: 'a publish answer of 200 that is not JSON', text: () => verdictText(200, 'ok'), want: `发布失败: ${parserMessage}` },
    { site: 'a failed upload', text: () => publishFailureText(new Error('tool_failed:publish asset is empty')), want: '发布失败: tool_failed:publish asset is empty' },
  ])('$site', ({ text, want }) => {
    expect(text()).toBe(want);
  });

  it('the publish help line reads as one line of the given pieces', () => {
    const { container } = render(<PublishStep />);
    const help = container.querySelectorAll('.publish-help');
    expect(help).toHaveLength(1);
    expect(help[0].textContent).toBe(
      '可使用变量 {{publish_data}} 作为整体数据publishData，也可使用{{platform}}、{{contentType}}、{{content}}对应数据中的platform、contentType、content字段',
    );
  });
});
