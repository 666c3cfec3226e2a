export interface PosterRatioOption {
  value: string;
  labelKey: string;
  fallback: string;
}

export const POSTER_RATIO_OPTIONS: readonly PosterRatioOption[] = [
  { value: '3:4', labelKey: 'posterXhs', fallback: '3:4' },
  { value: '9:16', labelKey: 'posterVertical', fallback: '9:16' },
  { value: '1:1', labelKey: 'posterSquare', fallback: '1:1' },
  { value: '16:9', labelKey: 'posterLandscape', fallback: '16:9' },
  { value: '4:3', labelKey: 'posterFourThree', fallback: '4:3' },
  { value: 'custom', labelKey: 'posterCustom', fallback: '自定义' },
];

// An older creation may hold "auto", and a new one nothing: both mean custom.
export function selectedPosterRatio(stored: string | null | undefined): string {
  return !stored || stored === 'auto' ? 'custom' : stored;
}

type Translate = (key: string, fallback: string) => string;

// The label of a ratio an answer names: a known one translated, any other
// text shown as it came.
export function posterRatioLabel(value: string, translate: Translate): string {
  const shown = value === 'auto' ? 'custom' : value;
  const option = POSTER_RATIO_OPTIONS.find((candidate) => candidate.value === shown);
  return option ? translate(option.labelKey, option.fallback) : value;
}
