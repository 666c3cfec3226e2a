import i18next from 'i18next';
import { afterAll, describe, expect, it } from 'vitest';
import { useEnglish } from '../test_support/translation';
import { historyChipText, historyTimeLabel, historyTypeLabel, recentBadge } from './history_labels';

describe('history labels', () => {
  it.each([
    { type: 'image', label: '小红书图文', chip: '图文', badge: '图文' },
    { type: 'content_video', label: '视频创作', chip: '视频', badge: '视频' },
    { type: 'trends', label: '创作记录', chip: '记录', badge: '创作' },
    { type: 'toString', label: '创作记录', chip: '记录', badge: '创作' },
  ])('type $type', ({ type, label, chip, badge }) => {
    expect([historyTypeLabel(type), historyChipText(type), recentBadge(type)]).toEqual([label, chip, badge]);
  });

  const now = new Date(2026, 5, 15, 10, 30);
  const local = (...parts: [number, number, number, number?, number?]) => new Date(...(parts as [number, number, number])).toISOString();
  it.each([
    { label: 'today shows the time of day', at: new Date(2026, 5, 15, 18, 39).toISOString(), want: new Date(2026, 5, 15, 18, 39).toLocaleTimeString(undefined, { hour: '2-digit', minute: '2-digit' }) },
    { label: 'the previous day', at: local(2026, 5, 14), want: '昨天' },
    { label: 'two days ago', at: local(2026, 5, 13), want: new Date(2026, 5, 13).toLocaleDateString(undefined, { month: 'numeric', day: 'numeric' }) },
    { label: 'tomorrow', at: local(2026, 5, 16), want: new Date(2026, 5, 16).toLocaleDateString(undefined, { month: 'numeric', day: 'numeric' }) },
    { label: 'not a date', at: 'soon', want: '' },
  ])('$label', ({ at, want }) => {
    expect(historyTimeLabel(at, now)).toBe(want);
  });

  afterAll(() => i18next.changeLanguage('zh'));

  it.each([
    { type: 'image', texts: ['小红书图文', '图文', '图文'] },
    { type: 'short_drama', texts: ['短剧创作', '短剧', '短剧'] },
    { type: 'trends', texts: ['创作记录', '记录', '创作'] },
  ])('labels type $type in Chinese also when the UI is English', async ({ type, texts }) => {
    await useEnglish();
    expect([historyTypeLabel(type), historyChipText(type), recentBadge(type)]).toEqual(texts);
    expect(historyTimeLabel(new Date(2026, 5, 14).toISOString(), now)).toBe('昨天');
  });
});
