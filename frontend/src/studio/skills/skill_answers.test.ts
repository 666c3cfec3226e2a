import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { useChinese, useEnglish } from '../../test_support/translation';
import { parseOutlineAnswer, resultShapeSummary, skillMessageContent, unwrapOutline, upstreamErrorText } from './skill_answers';

const chat = (content: unknown, extra: Record<string, unknown> = {}) => ({
  result: { choices: [{ message: { content } }], ...extra },
});

describe('upstreamErrorText', () => {
  it.each([
    // A gateway reports success as code 0 with "success" or no message; that is no error.
    { name: 'code 0 with "success"', result: { base_resp: { status_code: 0, status_msg: 'success' } }, want: '' },
    { name: 'code 0 with "SUCCESS"', result: { baseResp: { statusCode: 0, statusMessage: 'SUCCESS' } }, want: '' },
    { name: 'code 0 with an empty message', result: { base_resp: { status_code: 0, status_msg: '' } }, want: '' },
    { name: 'code "0" as text with "Success"', result: { base_resp: { status_code: '0', status_msg: 'Success' } }, want: '' },
    { name: 'code 0 with another message', result: { base_resp: { status_code: 0, status_msg: 'quota low' } }, want: 'quota low（code 0）' },
    { name: 'a failing code without message', result: { base_resp: { status_code: 1004 } }, want: '上游模型返回异常（code 1004）' },
    { name: 'a failing code as text', result: { status_code: '2013', status_msg: 'invalid params' }, want: 'invalid params（code 2013）' },
    { name: 'a failing code with "success"', result: { base_resp: { status_code: 1, status_msg: 'success' } }, want: 'success（code 1）' },
    {
      name: 'usage limit exceeded',
      result: { base_response: { status_code: 429, message: 'Usage Limit Exceeded for model' } },
      want: '模型用量超限（code 429），请切换文本模型或检查 NewAPI / 上游模型额度',
    },
    { name: 'an empty base_resp is skipped for the next', result: { base_resp: {}, baseResp: { status_code: 7 } }, want: '上游模型返回异常（code 7）' },
    { name: 'result.error as text', result: { error: 'model overloaded' }, want: 'model overloaded' },
    { name: 'result.error as an object with a message', result: { error: { message: 'bad key', code: 401 } }, want: 'bad key' },
    { name: 'result.error as an object with only a code', result: { error: { code: 401 } }, want: '401' },
    { name: 'an empty result.error', result: { error: '' }, want: '' },
    { name: 'no error at all', result: { choices: [] }, want: '' },
    { name: 'not an object', result: 'text', want: '' },
  ])('$name', ({ result, want }) => {
    expect(upstreamErrorText(result)).toBe(want);
  });
});

describe("the skill's failures, in Chinese also when the UI is English", () => {
  beforeAll(useEnglish);
  afterAll(useChinese);

  it.each([
    { name: 'a failing code without message', result: { base_resp: { status_code: 1004 } }, want: '上游模型返回异常（code 1004）' },
    {
      name: 'usage limit exceeded',
      result: { base_response: { status_code: 429, message: 'Usage Limit Exceeded for model' } },
      want: '模型用量超限（code 429），请切换文本模型或检查 NewAPI / 上游模型额度',
    },
  ])('$name', ({ result, want }) => {
    expect(upstreamErrorText(result)).toBe(want);
  });

  it('says an answer without content had nothing to read', () => {
    expect(() => parseOutlineAnswer({ result: null })).toThrow('Flowyard 没有返回可解析内容（empty result）');
  });
});

describe('skillMessageContent', () => {
  it.each([
    { name: 'message content', answer: chat('hello'), want: 'hello' },
    { name: 'an empty content counts as present', answer: { result: { choices: [{ message: { content: '', text: 'no' } }] } }, want: '' },
    { name: 'reasoning content', answer: { result: { choices: [{ message: { content: null, reasoning_content: 'r' } }] } }, want: 'r' },
    { name: 'choice text', answer: { result: { choices: [{ text: 't' }] } }, want: 't' },
    { name: 'output_text', answer: { result: { output_text: 'o' } }, want: 'o' },
    { name: 'result.text last', answer: { result: { text: 'last' } }, want: 'last' },
    { name: 'a successful answer with a success marker', answer: chat('ok', { base_resp: { status_code: 0, status_msg: 'success' } }), want: 'ok' },
    { name: 'no result', answer: { error: 'prose' }, want: undefined },
  ])('$name', ({ answer, want }) => {
    expect(skillMessageContent(answer)).toBe(want);
  });

  it('throws an upstream failure with its prefix', () => {
    expect(() => skillMessageContent(chat('x', { base_resp: { status_code: 1008, status_msg: 'insufficient balance' } }))).toThrow(
      'Flowyard 上游模型返回错误：insufficient balance（code 1008）',
    );
  });
});

describe('outline answers', () => {
  it.each([
    { name: 'an outline object inside data', value: { data: { outline: { pages: [] } } }, want: { pages: [] } },
    { name: 'a result without choices', value: { result: { pages: [1] } }, want: { pages: [1] } },
    { name: 'a result with choices stays', value: { result: { choices: [] } }, want: { result: { choices: [] } } },
    { name: 'a list stays', value: [1], want: [1] },
  ])('unwrapOutline: $name', ({ value, want }) => {
    expect(unwrapOutline(value)).toEqual(want);
  });

  it('unwraps a deeply nested data chain without recursion', () => {
    let value: unknown = { outline: { pages: ['deep'] } };
    for (let level = 0; level < 100_000; level += 1) value = { data: value };
    expect(unwrapOutline(value)).toEqual({ pages: ['deep'] });
  });

  it('reads the outline out of fenced JSON in the message', () => {
    expect(parseOutlineAnswer(chat('大纲：\n```json\n{"outline": {"pages": [{"title": "封面"}]}}\n```'))).toEqual({
      pages: [{ title: '封面' }],
    });
  });

  it.each([
    { name: 'a result with choices', answer: { result: { choices: [{ message: { content: '抱歉' } }], id: 'x' } }, summary: 'choices=1; keys=choices, id' },
    { name: 'choices null', answer: { result: { choices: null, a: 1 } }, summary: 'choices=null; keys=choices, a' },
    { name: 'no result', answer: { error: 'prose' }, summary: 'empty result' },
  ])('an answer without JSON names its shape: $name', ({ answer, summary }) => {
    expect(() => parseOutlineAnswer(answer)).toThrow(`Flowyard 没有返回可解析内容（${summary}）`);
  });

  it('names only the first eight keys', () => {
    expect(resultShapeSummary({ a: 1, b: 1, c: 1, d: 1, e: 1, f: 1, g: 1, h: 1, i: 1 })).toBe('keys=a, b, c, d, e, f, g, h');
  });
});
