import { describe, expect, it } from 'vitest';
import { historyChipText, historyTimeLabel, historyTypeLabel } from './history_labels';

describe('history labels', () => {
  it.each([
    { type: 'image', label: '小红书图文', chip: '图文' },
    { type: 'content_video', label: '视频创作', chip: '视频' },
    { type: 'trends', label: '创作记录', chip: '记录' },
  ])('type $type', ({ type, label, chip }) => {
    expect([historyTypeLabel(type), historyChipText(type)]).toEqual([label, chip]);
  });

  const now = new Date(2026, 5, 15, 10, 30);
  const local = (...parts: [number, number, number, number?, number?]) => new Date(...(parts as [number, number, number])).toISOString();
  it.each([
    { label: 'today shows the time of day', at: new Date(2026, 5, 15, 8, 5).toISOString(), want: new Date(2026, 5, 15, 8, 5).toLocaleTimeString(undefined, { hour: '2-digit', minute: '2-digit' }) },
    { label: 'the previous day', at: local(2026, 5, 14), want: '昨天' },
    { label: 'two days ago', at: local(2026, 5, 13), want: new Date(2026, 5, 13).toLocaleDateString(undefined, { month: 'numeric', day: 'numeric' }) },
    { label: 'tomorrow', at: local(2026, 5, 16), want: new Date(2026, 5, 16).toLocaleDateString(undefined, { month: 'numeric', day: 'numeric' }) },
    { label: 'not a date', at: 'soon', want: '' },
  ])('$label', ({ at, want }) => {
    expect(historyTimeLabel(at, now)).toBe(want);
  });
});
