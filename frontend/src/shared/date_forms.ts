import { uiLocale } from './ui_locale';

const FORMS = {
  time: { hour: '2-digit', minute: '2-digit' },
  day: { month: 'numeric', day: 'numeric' },
  dayAndTime: { month: '2-digit', day: '2-digit', hour: '2-digit', minute: '2-digit' },
} satisfies Record<string, Intl.DateTimeFormatOptions>;

export type DateForm = keyof typeof FORMS;

// A formatter is slow to make (a list of 60 rows took over 100 ms making
// one per row, as `toLocaleString` does on each call): one per locale and
// form is kept.
const formatters = new Map<string, Intl.DateTimeFormat>();

// The date in the form, in the UI's locale.
export function formatDate(date: Date, form: DateForm): string {
  const locale = uiLocale();
  const key = `${locale} ${form}`;
  let formatter = formatters.get(key);
  if (!formatter) {
    formatter = new Intl.DateTimeFormat(locale, FORMS[form]);
    formatters.set(key, formatter);
  }
  return formatter.format(date);
}
