import i18next from 'i18next';

// The text keys of each type's label and chip; other types take OTHER_TYPE.
const TYPE_TEXTS: Record<string, { label: string; chip: string }> = {
  image: { label: 'historyTypeImage', chip: 'historyChipImage' },
  poster: { label: 'historyTypePoster', chip: 'historyChipPoster' },
  article: { label: 'historyTypeArticle', chip: 'historyChipArticle' },
  content_video: { label: 'historyTypeContentVideo', chip: 'historyChipContentVideo' },
  short_drama: { label: 'historyTypeShortDrama', chip: 'historyChipShortDrama' },
};
const OTHER_TYPE = { label: 'historyTypeOther', chip: 'historyChipOther' };

function typeTexts(type: string): { label: string; chip: string } | undefined {
  return Object.hasOwn(TYPE_TEXTS, type) ? TYPE_TEXTS[type] : undefined;
}

export function historyTypeLabel(type: string): string {
  return i18next.t((typeTexts(type) ?? OTHER_TYPE).label);
}

export function historyChipText(type: string): string {
  return i18next.t((typeTexts(type) ?? OTHER_TYPE).chip);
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
// one per row): one per form is kept, in the web view's default locale.
const formatters = new Map<keyof typeof FORMS, Intl.DateTimeFormat>();

function formatted(date: Date, form: keyof typeof FORMS): string {
  let formatter = formatters.get(form);
  if (!formatter) {
    formatter = new Intl.DateTimeFormat(undefined, FORMS[form]);
    formatters.set(form, formatter);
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
  if (day === today - DAY_MS) return i18next.t('historyYesterday');
  return formatted(date, 'day');
}

// Badges of the sidebar's recent list: the type's chip, "创作" for other types.
export function recentBadge(type: string): string {
  return i18next.t(typeTexts(type)?.chip ?? 'recentBadgeOther');
}
