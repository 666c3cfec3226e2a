import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeAll, describe, expect, it } from 'vitest';
import { GATEWAY_KEY_STORAGE, gatewayAccessKey } from '../../shared/gateway_credential';
import { useEnglish } from '../../test_support/translation';
import { GatewayKeyCard } from './GatewayKeyCard';

beforeAll(useEnglish);

afterEach(() => {
  cleanup();
  localStorage.clear();
});

describe('GatewayKeyCard', () => {
  it('saves a key where the requests read it and tells only that one is saved', () => {
    localStorage.removeItem(GATEWAY_KEY_STORAGE);
    const { container } = render(<GatewayKeyCard />);
    expect(screen.getByRole('status').textContent).toBe('No AI gateway key is saved.');
    expect(() => gatewayAccessKey()).toThrow('Enter your AI gateway key in Settings first');

    const field = screen.getByLabelText('AI gateway key') as HTMLInputElement;
    expect(field.type).toBe('password');
    fireEvent.change(field, { target: { value: '  AK-secret-1  ' } });
    fireEvent.click(screen.getByRole('button', { name: 'Show key' }));
    expect(field.type).toBe('text');
    fireEvent.click(screen.getByRole('button', { name: 'Save' }));

    expect(localStorage.getItem(GATEWAY_KEY_STORAGE)).toBe('AK-secret-1');
    expect(gatewayAccessKey()).toBe('AK-secret-1');
    expect(screen.getByRole('status').textContent).toBe('An AI gateway key is saved.');
    expect(field.value).toBe('');
    expect(container.innerHTML).not.toContain('AK-secret-1');
  });

  it('clears the saved key', () => {
    localStorage.setItem(GATEWAY_KEY_STORAGE, 'AK-old');
    render(<GatewayKeyCard />);
    expect(screen.getByRole('status').textContent).toBe('An AI gateway key is saved.');
    fireEvent.click(screen.getByRole('button', { name: 'Clear' }));
    expect(localStorage.getItem(GATEWAY_KEY_STORAGE)).toBeNull();
    expect(screen.getByRole('status').textContent).toBe('No AI gateway key is saved.');
  });
});
