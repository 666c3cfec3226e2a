import { describe, expect, it } from 'vitest';
import { codePoints, normalizeCopyText, parseCopyAnswer, reflowVideoCopy } from './copy_text';

describe('copy normalisers', () => {
  const cases: Array<[string, string, string, string]> = [
    ['image: emphasis and headings removed', 'image', '## 标题\n**重点**和__强调__', '标题\n重点和强调'],
    ['image: a hashtag at a line start stays', 'image', '#秋日穿搭 #OOTD\n# 标题', '#秋日穿搭 #OOTD\n标题'],
    ['image: trimmed', 'image', '  正文 \n', '正文'],
    ['article: unchanged', 'article', '## 标题\n', '## 标题\n'],
  ];
  it.each(cases)('%s', (_name, type, text, expected) => {
    expect(normalizeCopyText(text, type)).toBe(expected);
  });

  it('cuts an image body at 1000 code points, not UTF-16 units', () => {
    const body = normalizeCopyText('😀'.repeat(1200), 'image');
    expect(codePoints(body)).toBe(1000);
    expect(body).toBe('😀'.repeat(1000));
  });
});

describe('video copy reflow', () => {
  it('joins caption fragments into lines closed at 42 code points or an end mark', () => {
    const lines = ['你每天洗脸两次', '可能洗错了', '第一个误区', '热水洗脸', '第二个误区', '越贵越好', '第三个误区', '洗太久'];
    const joined = reflowVideoCopy(lines.join('\n')).split('\n');
    expect(joined.join('')).toBe(lines.join(''));
    expect(joined.slice(0, -1).every((line) => codePoints(line) >= 42)).toBe(true);
    expect(reflowVideoCopy('短句一\n短句二。\n短句三')).toBe('短句一短句二。\n短句三');
  });

  it.each([
    ['a numbered list', '1. 第一\n2. 第二\n3. 第三'],
    ['a bullet list', '- 一\n- 二'],
    ['full sentences', '这是一个完整的句子，并且足够长不会被当作碎片来处理。\n另一句也是完整的长句子，并不会被合并到一起去的。'],
    ['one line', '只有一行'],
  ])('keeps %s line by line', (_name, text) => {
    expect(reflowVideoCopy(text)).toBe(text);
  });

  it('reflows each paragraph on its own and collapses blank runs', () => {
    expect(reflowVideoCopy('一\r\n二\r\n\r\n\r\n\r\n1、甲\n2、乙')).toBe('一二\n\n1、甲\n2、乙');
  });
});

describe('copy answers', () => {
  const cases: Array<[string, string, string, object]> = [
    ['tagged', 'image', '<title> 标题 </title><content>正文</content>', { title: '标题', content: '正文' }],
    ['an unclosed content while streaming', 'content_video', '<title>T</title><content>正在写', { title: 'T', content: '正在写' }],
    ['a title and loose text', 'image', '<title>T</title>\n正文在外', { title: 'T', content: '正文在外' }],
    ['a title alone', 'image', '<title>T</title>', { title: 'T', content: undefined }],
    ['no tags', 'image', '只有正文', { title: undefined, content: '只有正文' }],
    ['an article', 'article', '<title>T</title><abstract> 摘要</abstract><article>正文', { title: 'T', description: ' 摘要', content: '正文' }],
    ['an article without tags', 'article', '全文', { content: '全文' }],
  ];
  it.each(cases)('%s', (_name, type, text, parts) => {
    expect(parseCopyAnswer(text, type)).toEqual(parts);
  });
});
