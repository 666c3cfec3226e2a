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
    { label: 'today shows the time of day', at: new Date(2026, 5, 15, 18, 39).toISOString(), want: '18:39' },
    { label: 'the previous day', at: local(2026, 5, 14), want: '昨天' },
    { label: 'two days ago', at: local(2026, 5, 13), want: '6/13' },
    { label: 'tomorrow', at: local(2026, 5, 16), want: '6/16' },
    { label: 'not a date', at: 'soon', want: '' },
  ])('$label', ({ at, want }) => {
    expect(historyTimeLabel(at, now)).toBe(want);
  });

  afterAll(() => i18next.changeLanguage('zh'));

  it("follows the UI's language, not the process locale", async () => {
    const evening = new Date(2026, 5, 15, 18, 39).toISOString();
    await useEnglish();
    expect(historyTimeLabel(evening, now)).toBe('06:39 PM');
    await i18next.changeLanguage('zh');
    expect(historyTimeLabel(evening, now)).toBe('18:39');
  });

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
