import { describe, expect, it } from 'vitest';
import type { OutlineData } from '../../../shared/workflow_snapshot';
import {
  canSavePrompt,
  findIllustration,
  promptStatus,
  withIllustrationPrompt,
  withNewIllustration,
  withoutIllustration,
  withoutMarker,
} from './article_illustrations';
import { articleSummary } from './component_design';

describe('withoutMarker', () => {
  it.each([
    { label: 'between two paragraphs', text: '甲\n\n{{TS_IMG_2}}\n\n乙', want: '甲\n\n乙' },
    { label: 'glued to its neighbours', text: '甲\n{{TS_IMG_2}}\n乙', want: '甲\n\n乙' },
    { label: 'twice', text: '甲\n\n{{TS_IMG_2}}\n\n乙\n\n{{TS_IMG_2}}', want: '甲\n\n乙\n\n' },
    { label: 'another number stays', text: '{{TS_IMG_12}}\n\n{{TS_IMG_2}}', want: '{{TS_IMG_12}}\n\n' },
  ])('$label', ({ text, want }) => {
    expect(withoutMarker(text, '{{TS_IMG_2}}')).toBe(want);
  });
});

describe('illustrations in the outline', () => {
  const outline: OutlineData = { type: 'article', illustrations: [{ index: 1, marker: '{{TS_IMG_1}}', content: '旧' }, { marker: '{{TS_IMG_3}}', visual_concept: '三' }] };

  it('adds one waiting for its prompt, saves a trimmed prompt, and deletes by number or marker', () => {
    const added = withNewIllustration(outline, 4, '新图');
    expect(findIllustration(added, 4)).toMatchObject({ index: 4, type: 'framework', marker: '{{TS_IMG_4}}', content: '新图', visual_concept: '新图' });
    expect(findIllustration(withIllustrationPrompt(added, 3, '  改过 \n'), 3)).toMatchObject({ content: '改过', visual_concept: '改过' });
    expect(withoutIllustration(added, 3, '{{TS_IMG_3}}').illustrations?.map((entry) => entry.marker)).toEqual(['{{TS_IMG_1}}', '{{TS_IMG_4}}']);
    expect(withoutIllustration(added, 9, '{{TS_IMG_1}}').illustrations).toHaveLength(2);
  });
});

describe('the prompt of an illustration card', () => {
  it.each([
    { label: 'waiting, unchanged', edited: '画', saved: '画', pending: true, generating: false, status: 'awaiting', can: true },
    { label: 'changed only by white space', edited: ' 画 ', saved: '画', pending: false, generating: false, status: 'saved', can: false },
    { label: 'changed', edited: '新画', saved: '画', pending: false, generating: false, status: 'changed', can: true },
    { label: 'changed while generating', edited: '新画', saved: '画', pending: false, generating: true, status: 'changed', can: false },
    { label: 'blank while waiting', edited: '  ', saved: '画', pending: true, generating: false, status: 'awaiting', can: false },
  ])('$label', ({ edited, saved, pending, generating, status, can }) => {
    const shown = promptStatus(edited, saved, pending);
    expect(shown).toBe(status);
    expect(canSavePrompt(edited, shown, generating)).toBe(can);
  });
});

describe('articleSummary', () => {
  it('drops markers and tags, collapses white space and keeps 1200 code points', () => {
    expect(articleSummary('# 标题\n\n{{TS_IMG_1}}\n<section class="ts-quote-card"><p>金句</p></section>')).toBe('# 标题 金句');
    expect(Array.from(articleSummary('😀'.repeat(1300)))).toHaveLength(1200);
  });
});
