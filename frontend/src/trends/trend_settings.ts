import { readStored, removeStored, writeStored } from '../shared/storage';

// The trends screen's own settings: which RSSHub instance serves the public
// sources (the empty text when the user typed none: the core then takes its
// own setting), and how long loaded cards stay good.

export const TREND_SETTINGS_KEY = 'tessellarium_trend_settings';
// Shown only as the example in the settings field.
export const DEFAULT_RSSHUB_BASE_URL = 'https://rsshub.app';
export const DEFAULT_CACHE_TTL_MINUTES = 60;
export const MIN_CACHE_TTL_MINUTES = 30;

export interface TrendSettings {
  rsshubBaseUrl: string;
  cacheTtlMinutes: number;
}

export function normalizeRsshubBaseUrl(value: unknown): string {
  const text = (value === null || value === undefined ? '' : String(value)).trim().replace(/\/+$/, '');
  if (!text) return '';
  return /^https?:\/\//i.test(text) ? text : `https://${text}`;
}

// Converts the way a form value becomes a number: '' and null give 0,
// an absent value NaN.
export function normalizeCacheTtl(value: unknown): number {
  const minutes = value === undefined ? Number.NaN : Number(value);
  if (!Number.isFinite(minutes)) return DEFAULT_CACHE_TTL_MINUTES;
  return Math.max(MIN_CACHE_TTL_MINUTES, Math.round(minutes));
}

export function normalizeTrendSettings(value: unknown = {}): TrendSettings {
  const source = (typeof value === 'object' && value !== null ? value : {}) as Record<string, unknown>;
  return {
    // Earlier saves stored the example address as well, marked as not typed.
    rsshubBaseUrl: source.customRsshubBaseUrl === false ? '' : normalizeRsshubBaseUrl(source.rsshubBaseUrl),
    cacheTtlMinutes: normalizeCacheTtl(source.cacheTtlMinutes),
  };
}

export function loadTrendSettings(): TrendSettings {
  const stored = readStored(TREND_SETTINGS_KEY);
  if (stored === null) return normalizeTrendSettings();
  try {
    const value: unknown = JSON.parse(stored);
    if (typeof value !== 'object' || value === null) throw new Error('not a settings object');
    return normalizeTrendSettings(value);
  } catch {
    removeStored(TREND_SETTINGS_KEY);
    return normalizeTrendSettings();
  }
}

export function saveTrendSettings(settings: TrendSettings): void {
  writeStored(
    TREND_SETTINGS_KEY,
    JSON.stringify({ ...settings, customRsshubBaseUrl: settings.rsshubBaseUrl !== '' }),
  );
}
