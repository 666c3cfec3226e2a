import { describe, expect, it } from 'vitest';
import { contentText, extractJsonText, firstBalancedJson, parseJsonLoose, repairJsonText } from './json_text';

describe('contentText', () => {
  it.each([
    { name: 'text', value: 'plain', want: 'plain' },
    { name: 'a list of parts', value: ['a', { text: 'b' }, { content: 'c' }, { other: 1 }, 7, ''], want: 'a\nb\nc' },
    { name: 'an object', value: { a: 1 }, want: '{"a":1}' },
    { name: 'a number', value: 42, want: '' },
    { name: 'null', value: null, want: '' },
  ])('$name', ({ value, want }) => {
    expect(contentText(value)).toBe(want);
  });
});

describe('extracting JSON from model output', () => {
  it.each([
    { name: 'prose, then a fenced json block', text: '好的，大纲如下：\n```json\n{"pages": [1]}\n```\n希望有帮助', want: '{"pages": [1]}' },
    { name: 'a fence without language', text: '```\n[{"a": 1}]\n```', want: '[{"a": 1}]' },
    {
      name: 'a fenced block that opens JSON but never closes it',
      text: 'x ```json\n{"a": [1, 2\n``` y',
      want: '{"a": [1, 2',
    },
    { name: 'a bare object inside prose', text: '结果是 {"a": "}"} 以上', want: '{"a": "}"}' },
    { name: 'a mismatched closer restarts the search', text: '{"a": [1, 2} then {"b": 1}', want: '{"b": 1}' },
    { name: 'an escaped quote inside a string', text: 'x {"a": "say \\"}\\" ok"} y', want: '{"a": "say \\"}\\" ok"}' },
    { name: 'an unclosed object that opens the text', text: '{"a": 1', want: '{"a": 1' },
    { name: 'no JSON at all', text: '抱歉，我无法完成', want: '' },
    { name: 'a content list', text: [{ text: 'see' }, { text: '{"ok": true}' }], want: '{"ok": true}' },
  ])('$name', ({ text, want }) => {
    expect(extractJsonText(text)).toBe(want);
  });

  it('firstBalancedJson answers nothing for a text whose only value never closes', () => {
    expect(firstBalancedJson('prefix {"a": [')).toBe('');
  });
});

describe('parseJsonLoose', () => {
  it.each([
    { name: 'valid JSON', text: '{"a": 1}', want: { a: 1 } },
    { name: 'a raw line break inside a string', text: '{"a": "one\ntwo"}', want: { a: 'one\ntwo' } },
    { name: 'a raw tab and a carriage return', text: '{"a": "x\ty\rz"}', want: { a: 'x\ty\rz' } },
    { name: 'an unescaped quote followed by a letter', text: '{"a": "他说"好"的"}', want: { a: '他说"好"的' } },
    { name: 'a control character dropped', text: '{"a": "x\u0001y"}', want: { a: 'xy' } },
  ])('$name', ({ text, want }) => {
    expect(parseJsonLoose(text)).toEqual(want);
  });

  it('throws the first parse error when the repair does not help', () => {
    let first: unknown;
    try {
      JSON.parse('{"a": 1,,}');
    } catch (error) {
      first = error;
    }
    expect(() => parseJsonLoose('{"a": 1,,}')).toThrow((first as Error).message);
  });

  it('repair keeps a quote escaped that is followed by a letter', () => {
    expect(repairJsonText('{"a": "x"y"}')).toBe('{"a": "x\\"y"}');
  });
});
