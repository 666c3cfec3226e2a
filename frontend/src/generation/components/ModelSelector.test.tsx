import { act, cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { useState } from 'react';
import { afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import { installFakeShell, removeFakeShell } from '../../test_support/fake_shell';
import { useEnglish } from '../../test_support/translation';
import { loadModelOverrides, saveModelOverrides } from '../model_overrides';
import { ModelSelector, type PickerKind } from './ModelSelector';
import { settle } from '../../test_support/settle';

beforeAll(useEnglish);

afterEach(() => {
  cleanup();
  removeFakeShell();
  localStorage.clear();
});

// The user's stored choice, as the screens keep it.
function StoredChoice({ kinds }: { kinds: PickerKind[] }) {
  const [overrides, setOverrides] = useState(loadModelOverrides);
  return <ModelSelector kinds={kinds} overrides={overrides} onChange={(next) => setOverrides(saveModelOverrides(next))} />;
}

function noBackend() {
  vi.stubGlobal('fetch', vi.fn(async () => new Response('', { status: 404 })));
}

const menuEntries = (kind: string) =>
  within(screen.getByRole('listbox', { name: kind })).getAllByRole('option').map((option) => option.textContent);

describe('ModelSelector', () => {
  it('with nothing stored and no catalogue to be had, offers the built-in table', async () => {
    noBackend();
    render(<StoredChoice kinds={['text', 'image']} />);
    await settle();
    screen.getByTitle('Text: 深度创作 (gpt-5.5)');
    fireEvent.click(screen.getByTitle('Text: 深度创作 (gpt-5.5)'));
    expect(menuEntries('Text')).toEqual(['深度创作gpt-5.5', '高速文案MiniMax-M2.7', '长文理解gemini-3.1-pro-preview']);
  });

  it('shows an override the catalogue lacks first, then drops it from the choice and storage after the refresh', async () => {
    let answer!: (value: unknown) => void;
    installFakeShell(() => new Promise((resolve) => (answer = resolve)));
    saveModelOverrides({ image: 'retired-model', text: 'MiniMax-M2.7' });
    render(<StoredChoice kinds={['text', 'image']} />);
    fireEvent.click(screen.getByTitle('Image: retired-model'));
    expect(menuEntries('Image')[0]).toBe('retired-model');
    await act(async () => {
      answer({ options: { text: ['gpt-5.5', 'MiniMax-M2.7'], image: ['gpt-image-2'] }, labels: {} });
    });
    expect(localStorage.getItem('tessellarium_model_overrides')).toBe('{"text":"MiniMax-M2.7"}');
    expect(screen.queryByText('retired-model')).toBeNull();
    expect(JSON.parse(localStorage.getItem('tessellarium_model_config')!).options.image).toEqual(['gpt-image-2']);
  });

  it('choosing the default removes the override, and the storage key with the last one', async () => {
    noBackend();
    saveModelOverrides({ image: 'doubao-seedream-5-0-260128' });
    render(<StoredChoice kinds={['image']} />);
    await settle();
    fireEvent.click(screen.getByTitle('Image: 视觉海报 (doubao-seedream-5-0-260128)'));
    fireEvent.click(screen.getByText('精修图片'));
    expect(localStorage.getItem('tessellarium_model_overrides')).toBeNull();
    screen.getByTitle('Image: 精修图片 (gpt-image-2)');
    expect(screen.queryByRole('listbox')).toBeNull();
  });

  it('an answer without options changes nothing; labels missing an id keep the built-in label', async () => {
    const invoke = installFakeShell(() => ({ labels: { text: { 'gpt-5.5': 'ignored' } } }));
    render(<StoredChoice kinds={['text']} />);
    await settle();
    screen.getByTitle('Text: 深度创作 (gpt-5.5)');
    invoke.mockImplementation(async () => ({ options: { text: ['gpt-5.5', 'new-model'] }, labels: { text: { 'new-model': '新模型' } } }));
    cleanup();
    render(<StoredChoice kinds={['text']} />);
    await settle();
    fireEvent.click(screen.getByTitle('Text: 深度创作 (gpt-5.5)'));
    expect(menuEntries('Text')).toEqual(['深度创作gpt-5.5', '新模型new-model']);
  });

  it('one menu at a time; a press outside the picker closes it', async () => {
    noBackend();
    render(
      <div>
        <StoredChoice kinds={['text', 'image', 'video']} />
        <p>outside</p>
      </div>,
    );
    await settle();
    fireEvent.click(screen.getByTitle('Text: 深度创作 (gpt-5.5)'));
    fireEvent.click(screen.getByTitle('Video: 高清视频 (doubao-seedance-2-0-260128)'));
    expect(screen.getAllByRole('listbox').map((menu) => menu.getAttribute('aria-label'))).toEqual(['Video']);
    fireEvent.mouseDown(screen.getByText('outside'));
    expect(screen.queryByRole('listbox')).toBeNull();
  });
});
