import { describe, expect, it } from 'vitest';
import { posterRatioLabel, selectedPosterRatio } from './poster_ratios';

const translate = (key: string, fallback: string) => `${key}|${fallback}`;

describe('poster ratios', () => {
  it.each([
    { stored: 'auto', selected: 'custom' },
    { stored: '', selected: 'custom' },
    { stored: '9:16', selected: '9:16' },
  ])('a stored "$stored" selects "$selected"', ({ stored, selected }) => {
    expect(selectedPosterRatio(stored)).toBe(selected);
  });

  it.each([
    { ratio: 'auto', label: 'posterCustom|自定义' },
    { ratio: '4:3', label: 'posterFourThree|4:3' },
    { ratio: 'A4 竖版', label: 'A4 竖版' },
  ])('an answer\'s "$ratio" reads "$label"', ({ ratio, label }) => {
    expect(posterRatioLabel(ratio, translate)).toBe(label);
  });
});
