import { uiLocale } from '../shared/ui_locale';
const TYPE_LABELS: Record<string, string> = {
  image: '小红书图文',
  poster: '海报创作',
  article: '文章创作',
  content_video: '视频创作',
  short_drama: '短剧创作',
};

export function historyTypeLabel(type: string): string {
  return TYPE_LABELS[type] ?? '创作记录';
}

export function historyChipText(type: string): string {
  return historyTypeLabel(type).replace('创作', '').replace('小红书', '');
}

const DAY_MS = 86_400_000;

function startOfLocalDay(date: Date): number {
  return new Date(date.getFullYear(), date.getMonth(), date.getDate()).getTime();
}

export function historyTimeLabel(updatedAt: string, now: Date = new Date()): string {
  const time = Date.parse(updatedAt);
  if (Number.isNaN(time)) return '';
  const date = new Date(time);
  const today = startOfLocalDay(now);
  const day = startOfLocalDay(date);
  if (day === today) return date.toLocaleTimeString(uiLocale(), { hour: '2-digit', minute: '2-digit' });
  if (day === today - DAY_MS) return '昨天';
  return date.toLocaleDateString(uiLocale(), { month: 'numeric', day: 'numeric' });
}

// Badges of the sidebar's recent list.
const RECENT_BADGES: Record<string, string> = {
  image: '图文',
  poster: '海报',
  article: '文章',
  content_video: '视频',
  short_drama: '短剧',
};

export function recentBadge(type: string): string {
  return RECENT_BADGES[type] ?? '创作';
}
