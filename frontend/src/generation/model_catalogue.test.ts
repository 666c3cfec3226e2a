// @vitest-environment jsdom
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { afterEach, describe, expect, it } from 'vitest';
import {
  DEFAULT_MODEL_LABELS,
  DEFAULT_MODEL_OPTIONS,
  loadModelLabels,
  loadModelOptions,
  modelLabelFor,
  normalizeModelLabels,
  normalizeModelOptions,
  saveModelCatalogue,
} from './model_catalogue';
import { normalizeModelOverrides } from './model_overrides';

afterEach(() => localStorage.clear());

// The settings text compiled into the native core, as key/value pairs.
function compiledSettings(): Map<string, string> {
  const text = readFileSync(join(__dirname, '..', '..', '..', 'src', 'settings.env'), 'utf8');
  const pairs = text
    .split('\n')
    .map((line) => line.trim())
    .filter((line) => line !== '' && !line.startsWith('#') && line.includes('='))
    .map((line) => [line.slice(0, line.indexOf('=')).trim(), line.slice(line.indexOf('=') + 1).trim()] as [string, string]);
  return new Map(pairs);
}

describe('model catalogue', () => {
  it('the built-in catalogue is the one the compiled-in settings give the native command', () => {
    const settings = compiledSettings();
    for (const kind of ['text', 'image', 'video', 'vision'] as const) {
      const name = kind.toUpperCase();
      const preferred = settings.get(`${name}_MODEL`)!;
      const more = (settings.get(`${name}_MODEL_OPTIONS`) ?? '').split(',').map((id) => id.trim());
      expect(DEFAULT_MODEL_OPTIONS[kind], kind).toEqual([...new Set([preferred, ...more].filter(Boolean))]);
      const labels = Object.fromEntries(
        (settings.get(`${name}_MODEL_LABELS`) ?? '').split(',').map((entry) => entry.split('=').map((part) => part.trim())),
      );
      expect(DEFAULT_MODEL_LABELS[kind], kind).toEqual(labels);
    }
  });

  it('normalises options: lists turned to trimmed, unique, non-empty ids; missing kinds take the built-in list', () => {
    expect(normalizeModelOptions({ text: [' a ', 'a', '', 7, null], image: [] })).toEqual({
      text: ['a', '7'],
      image: [],
      video: DEFAULT_MODEL_OPTIONS.video,
      vision: DEFAULT_MODEL_OPTIONS.vision,
    });
  });

  it('lays given labels over the built-in ones, skipping blank entries', () => {
    const labels = normalizeModelLabels({ text: { ' gpt-5.5 ': ' 改名 ', new: 'N', blank: ' ', '': 'x' } });
    expect(labels.text).toEqual({ ...DEFAULT_MODEL_LABELS.text, 'gpt-5.5': '改名', new: 'N' });
    expect(labels.image).toEqual(DEFAULT_MODEL_LABELS.image);
  });

  it.each([
    { id: ' gpt-5.5 ', want: '深度创作' },
    { id: 'unknown-model', want: 'unknown-model' },
    { id: '  ', want: '' },
  ])('modelLabelFor($id) is $want', ({ id, want }) => {
    expect(modelLabelFor(normalizeModelLabels(), 'text', id)).toBe(want);
  });

  it('a stored catalogue is read back normalised; an unreadable one gives the built-in table', () => {
    saveModelCatalogue({ text: ['x'] }, { text: { x: 'X' } });
    expect([loadModelOptions().text, loadModelLabels().text.x]).toEqual([['x'], 'X']);
    localStorage.setItem('tessellarium_model_config', '{not json');
    expect(loadModelOptions()).toEqual(DEFAULT_MODEL_OPTIONS);
  });

  it.each([
    { given: { text: ' m ', image: '', bogus: 'x', video: 5 }, want: { text: 'm', video: '5' } },
    { given: null, want: {} },
    { given: 'text', want: {} },
  ])('normalizeModelOverrides($given)', ({ given, want }) => {
    expect(normalizeModelOverrides(given)).toEqual(want);
  });
});
