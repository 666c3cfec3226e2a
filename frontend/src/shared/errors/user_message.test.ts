import i18next from 'i18next';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { useEnglish } from '../../test_support/translation';
import {
  ApiError,
  apiErrorFromResponse,
  ensureOk,
  extractErrorMessage,
  toUserMessage,
  toolOutputDetail,
  unwrapErrorText,
} from './user_message';

beforeAll(useEnglish);
afterAll(() => i18next.changeLanguage('zh'));

const BAD_GATEWAY_TEXT = '上游网关错误（502），服务暂时不可用，请稍后重试。';
const GATEWAY_TIMEOUT_TEXT = '上游生成超时（524），任务可能仍在上游处理中，请稍后重试。';
const DEFAULT_FALLBACK = '请求失败，请稍后重试';
const BAD_GATEWAY_EN = 'The gateway upstream answered with an error (502); the service is unavailable for now. Please try again later.';

const gateway502 = JSON.stringify({ error: { message: 'upstream answered 502 Bad Gateway' } });

describe('unwrapErrorText', () => {
  it.each([
    { label: 'tool_failed around a gateway JSON', input: new Error(`tool_failed:${gateway502}`), want: 'upstream answered 502 Bad Gateway' },
    { label: 'two prefixes in a row', input: 'tool_failed:tool_failed:boom', want: 'boom' },
    { label: 'five nested prefixes lose only four', input: 'tool_failed:'.repeat(5) + 'x', want: 'tool_failed:x' },
    { label: 'a JSON string unwraps to the bare word', input: '"word"', want: 'word' },
    { label: 'text that is not JSON is trimmed', input: '  plain words  ', want: 'plain words' },
    { label: 'JSON null stops', input: 'null', want: 'null' },
  ])('$label', ({ input, want }) => {
    expect(unwrapErrorText(input)).toBe(want);
  });
});

describe('extractErrorMessage', () => {
  it.each([
    { label: 'empty error.message falls to the own message', payload: { error: { message: '' }, message: 'top' }, want: 'top' },
    { label: 'error.code when no message', payload: { error: { code: 'E1' } }, want: 'E1' },
    { label: 'detail list flattens the payload', payload: { detail: [{ msg: 'bad' }] }, want: 'detail msg bad' },
    { label: 'nested object flattens to words', payload: { error: { code: 500 } }, want: 'error code 500' },
    { label: 'empty object', payload: {}, want: '' },
    { label: 'number', payload: 42, want: '42' },
  ])('$label', ({ payload, want }) => {
    expect(extractErrorMessage(payload)).toBe(want);
  });

  it('survives a cyclic payload', () => {
    const cyclic: Record<string, unknown> = { a: 1 };
    cyclic.self = cyclic;
    expect(() => extractErrorMessage(cyclic)).not.toThrow();
  });
});

describe('toUserMessage', () => {
  beforeAll(() => i18next.changeLanguage('zh'));

  it.each([
    { label: 'nested 502 gives the fixed text', failure: new Error(`tool_failed:${gateway502}`), want: BAD_GATEWAY_TEXT },
    { label: '524 text at any status', failure: new Error('Request failed with status code 524'), want: GATEWAY_TIMEOUT_TEXT },
    { label: '524 with bad_response_status_code', failure: 'bad_response_status_code 524', want: GATEWAY_TIMEOUT_TEXT },
    { label: 'empty object shows the fallback', failure: {}, want: DEFAULT_FALLBACK },
    { label: 'a script error shows its message', failure: new TypeError('x is undefined'), want: 'x is undefined' },
    { label: 'a bare text', failure: 'disk full', want: 'disk full' },
    { label: 'an ApiError with status 502', failure: new ApiError('anything', 502, 'body'), want: BAD_GATEWAY_TEXT },
    { label: "WebKit's fetch failure gives the fallback", failure: new TypeError('Load failed'), want: DEFAULT_FALLBACK },
    { label: "Chromium's fetch failure gives the fallback", failure: new TypeError('Failed to fetch'), want: DEFAULT_FALLBACK },
    { label: 'an empty 404 with no fallback of its own', failure: new ApiError('', 404, undefined), want: DEFAULT_FALLBACK },
  ])('$label', ({ failure, want }) => {
    expect(toUserMessage(failure)).toBe(want);
  });
});

describe('apiErrorFromResponse and ensureOk', () => {
  it('a 404 with an empty body carries the fallback and no payload', async () => {
    const error = await apiErrorFromResponse(new Response('', { status: 404 }), 'fallback text');
    expect(error).toBeInstanceOf(ApiError);
    expect([error.name, error.status, error.payload, error.message]).toEqual(['ApiError', 404, undefined, 'fallback text']);
  });

  it('a 500 HTML page gives its visible text without scripts and styles', async () => {
    const body = '<!DOCTYPE html><html><head><style>p{color:red}</style><SCRIPT>alert(1)</SCRIPT></head><body><p>Server  down</p></body></html>';
    const error = await apiErrorFromResponse(new Response(body, { status: 500 }));
    expect(error.message).toBe('Server down');
  });

  it('an HTML page with no visible text gives the fallback', async () => {
    const error = await apiErrorFromResponse(new Response('<html><script>x()</script></html>', { status: 500 }), 'fb');
    expect(error.message).toBe('fb');
  });

  it('a 502 with any body gives the fixed text', async () => {
    const error = await apiErrorFromResponse(new Response('{"message":"whatever"}', { status: 502 }));
    expect(error.message).toBe(BAD_GATEWAY_TEXT);
    expect(error.payload).toEqual({ message: 'whatever' });
  });

  it('ensureOk passes a success and throws the ApiError otherwise', async () => {
    await expect(ensureOk(new Response('ok', { status: 201 }))).resolves.toBeUndefined();
    await expect(ensureOk(new Response('{"detail":"nope"}', { status: 400 }))).rejects.toMatchObject({
      status: 400,
      message: 'nope',
    });
  });
});

const YT_DLP_OUTPUT = [
  'WARNING: [generic] Falling back on generic information extractor',
  'ERROR: [generic] Unable to download webpage: HTTP Error 404: Not Found (caused by <HTTPError 404>); please report this issue on  https://github.com/yt-dlp/yt-dlp/issues?q= , filling out the appropriate issue template. Confirm you are on the latest version using  yt-dlp -U',
].join('\n');

describe("toUserMessage: the core's error kinds in the UI's language", () => {
  it.each([
    {
      failure: new Error('network_error:error sending request for url (https://gateway.relaydock.invalid/v1/x): Could not resolve host: gateway.relaydock.invalid'),
      zh: '网络连接失败，请检查网络后重试',
      en: 'Network connection failed. Check your network and try again.',
    },
    { failure: 'tool_timeout', zh: '操作超时，请稍后重试', en: 'The operation timed out. Please try again later.' },
    { failure: new Error('invalid_url'), zh: '链接无效，请检查后重试', en: 'The link is not valid. Check it and try again.' },
    {
      failure: 'io_error:Permission denied (os error 13)',
      zh: '读写本地文件失败，请检查磁盘空间和文件夹权限',
      en: 'Could not read or write a local file. Check the free disk space and folder permissions.',
    },
    { failure: 'config_error:expected value at line 1', zh: '配置或数据格式无效，请检查设置', en: 'A setting or data format is not valid. Check your settings.' },
    { failure: 'bundled_tool_missing:yt-dlp', zh: '缺少内置工具 yt-dlp，请重新安装应用', en: 'The bundled tool yt-dlp is missing. Reinstall the app.' },
    {
      failure: `tool_failed:${YT_DLP_OUTPUT}`,
      zh: '视频解析失败（[generic] Unable to download webpage: HTTP Error 404: Not Found (caused by <HTTPError 404>)）',
      en: '视频解析失败 ([generic] Unable to download webpage: HTTP Error 404: Not Found (caused by <HTTPError 404>))',
    },
    { failure: 'tool_failed:   ', zh: '视频解析失败', en: '视频解析失败' },
    { failure: new ApiError('', 502, undefined), zh: BAD_GATEWAY_TEXT, en: BAD_GATEWAY_EN },
    {
      failure: 'bad_response_status_code 524',
      zh: GATEWAY_TIMEOUT_TEXT,
      en: 'Generation upstream timed out (524); the task may still be running there. Please try again later.',
    },
    {
      failure: `tool_failed:${JSON.stringify({ error: { message: 'quota used up, see https://gateway.relaydock.invalid/billing' } })}`,
      zh: 'quota used up, see',
      en: 'quota used up, see',
    },
  ])('$failure', async ({ failure, zh, en }) => {
    await i18next.changeLanguage('zh');
    expect(toUserMessage(failure, '视频解析失败')).toBe(zh);
    await i18next.changeLanguage('en');
    expect(toUserMessage(failure, '视频解析失败')).toBe(en);
  });

  it.each([
    { label: 'a single line', output: 'ffmpeg: Invalid data found', want: 'ffmpeg: Invalid data found' },
    { label: 'the error line over warnings', output: 'WARNING: slow\nERROR: Video unavailable\nmore', want: 'Video unavailable' },
    { label: 'addresses leave', output: 'ERROR: Unsupported URL: https://example.com/a?b=c', want: 'Unsupported URL' },
    { label: 'a long line is cut', output: 'x'.repeat(500), want: `${'x'.repeat(120)}…` },
  ])("a tool's output gives at most one short line: $label", ({ output, want }) => {
    expect(toolOutputDetail(output)).toBe(want);
  });
});
