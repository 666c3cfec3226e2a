import { describe, expect, it } from 'vitest';
import {
  ApiError,
  apiErrorFromResponse,
  ensureOk,
  extractErrorMessage,
  toUserMessage,
  unwrapErrorText,
} from './user_message';

const BAD_GATEWAY_TEXT = '上游网关错误（502），服务暂时不可用，请稍后重试。';
const GATEWAY_TIMEOUT_TEXT = '上游生成超时（524），任务可能仍在上游处理中，请稍后重试。';
const DEFAULT_FALLBACK = '请求失败，请稍后重试';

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
  it.each([
    { label: 'nested 502 gives the fixed text', failure: new Error(`tool_failed:${gateway502}`), want: BAD_GATEWAY_TEXT },
    { label: '524 text at any status', failure: new Error('Request failed with status code 524'), want: GATEWAY_TIMEOUT_TEXT },
    { label: '524 with bad_response_status_code', failure: 'bad_response_status_code 524', want: GATEWAY_TIMEOUT_TEXT },
    { label: 'empty object shows the fallback', failure: {}, want: DEFAULT_FALLBACK },
    { label: 'a script error shows its message', failure: new TypeError('x is undefined'), want: 'x is undefined' },
    { label: 'a bare text', failure: 'disk full', want: 'disk full' },
    { label: 'an ApiError with status 502', failure: new ApiError('anything', 502, 'body'), want: BAD_GATEWAY_TEXT },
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
