import { describe, expect, it } from 'vitest';
import { sanitizeSkillParams } from './skill_params';

describe('sanitizeSkillParams', () => {
  it('drops bookkeeping keys and inline media from objects and lists, keeping the rest', () => {
    const params = {
      outline_status: 'running',
      cover_preview_signature: 'x',
      model_overrides: { text: 'a' },
      title: '标题',
      images: ['https://i.example/a.png', 'data:image/png;base64,AAAA', ' DATA:Video/mp4;base64,AA'],
      nested: { cover: 'data:audio/mpeg;base64,AA', keep: 'data:text/plain,hi', outline_error: 'e' },
      count: 3,
    };
    expect(sanitizeSkillParams(params)).toEqual({
      title: '标题',
      images: ['https://i.example/a.png'],
      nested: { keep: 'data:text/plain,hi' },
      count: 3,
    });
  });

  it.each([
    { name: 'base-64 of 200,000 characters stays', length: 200_000, kept: true },
    { name: 'base-64 of 200,001 characters goes', length: 200_001, kept: false },
  ])('$name', ({ length, kept }) => {
    const text = 'A'.repeat(length);
    expect(sanitizeSkillParams({ blob: text })).toEqual(kept ? { blob: text } : {});
  });

  it('keeps a long text that is not base-64', () => {
    const text = '中'.repeat(300_000);
    expect(sanitizeSkillParams([text])).toEqual([text]);
  });
});
