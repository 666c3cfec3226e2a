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

const FORMS = {
  time: { hour: '2-digit', minute: '2-digit' },
  day: { month: 'numeric', day: 'numeric' },
} satisfies Record<string, Intl.DateTimeFormatOptions>;

// A formatter is slow to make (a list of 60 rows took over 100 ms making
// one per row): one per locale and form is kept.
const formatters = new Map<string, Intl.DateTimeFormat>();

function formatted(date: Date, form: keyof typeof FORMS): string {
  const locale = uiLocale();
  const key = `${locale} ${form}`;
  let formatter = formatters.get(key);
  if (!formatter) {
    formatter = new Intl.DateTimeFormat(locale, FORMS[form]);
    formatters.set(key, formatter);
  }
  return formatter.format(date);
}

export function historyTimeLabel(updatedAt: string, now: Date = new Date()): string {
  const time = Date.parse(updatedAt);
  if (Number.isNaN(time)) return '';
  const date = new Date(time);
  const today = startOfLocalDay(now);
  const day = startOfLocalDay(date);
  if (day === today) return formatted(date, 'time');
  if (day === today - DAY_MS) return '昨天';
  return formatted(date, 'day');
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
